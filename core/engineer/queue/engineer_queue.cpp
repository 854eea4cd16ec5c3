/*
 * Filters proposed calls into the pending list and keeps the limits that stop a clip from
 * repeating. Both once-only functions mark their bitset and then go through engineer_say, which
 * applies the level, the cooldown and the duplicate check. Cooldowns and bits are indexed by
 * catalogue position, and times are taken from now_ms, so that must be current before a call.
 */
#include "engineer/queue/engineer_queue.h"

#include <algorithm>

namespace varnell_core::engineer::queue {

namespace {

// The clips the essential level admits below critical.
bool essential_admits(ClipId clip, CallTier tier) {
  return tier == CallTier::Critical || clip_spec(clip).essential;
}

}  // namespace

double max_pending_age_ms(CallTier tier) {
  switch (tier) {
    case CallTier::Critical: return 8'000;
    case CallTier::Important: return 45'000;
    case CallTier::Info: break;
  }
  return 25'000;
}

void engineer_say(EngineerQueue& queue, ClipId clip, CallTier tier, bool urgent) {
  if (queue.level == EngineerLevel::Essential && !essential_admits(clip, tier)) return;
  const auto& deadline = queue.cooldowns[clip.index];
  // A deadline equal to now_ms has already run out, so the clip may be proposed again.
  if (deadline && *deadline > queue.now_ms) return;
  // One entry per clip keeps pending within kClipCount, the size of the index array in
  // engineer_next_call.
  if (std::any_of(queue.pending.begin(), queue.pending.end(),
                  [clip](const PendingCall& p) { return p.clip == clip; }))
    return;
  queue.pending.push_back({clip, queue.now_ms, tier, urgent});
}

void engineer_cooldown(EngineerQueue& queue, ClipId clip, double duration_ms) {
  queue.cooldowns[clip.index] = queue.now_ms + duration_ms;
}

void engineer_say_once_per_stint(EngineerQueue& queue, ClipId clip, CallTier tier, bool urgent) {
  if (queue.once_per_stint.test(clip.index)) return;
  queue.once_per_stint.set(clip.index);
  engineer_say(queue, clip, tier, urgent);
}

void engineer_say_once_per_session(EngineerQueue& queue, ClipId clip, CallTier tier, bool urgent) {
  if (queue.once_per_session.test(clip.index)) return;
  queue.once_per_session.set(clip.index);
  engineer_say(queue, clip, tier, urgent);
}

void engineer_reset(EngineerQueue& queue) {
  const EngineerLevel level = queue.level;
  std::vector<PendingCall> pending = std::move(queue.pending);  // keeps its storage
  pending.clear();
  // This also sets now_ms to 0, so a caller in mid-frame must set it again.
  queue = EngineerQueue{};
  queue.pending = std::move(pending);
  queue.level = level;
}

void end_stint(EngineerQueue& queue) {
  queue.once_per_stint.reset();
  queue.tyres_hot_since.reset();
  queue.brakes_hot_since.reset();
}

}  // namespace varnell_core::engineer::queue
