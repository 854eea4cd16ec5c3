/*
 * Picks at most one pending call to speak in a frame. It drops calls that waited too long, applies
 * the spacing since the last spoken call, then walks the rest in order of priority and takes the
 * first that the current gates admit. Taking a call removes it from the queue and moves
 * last_spoken_ms, which closes the gates for the calls behind it. The calm gate reads calm_since,
 * so the caller must update that and now_ms first.
 */
#include <algorithm>
#include <array>
#include <cstddef>

#include "engineer/queue/engineer_queue.h"

namespace varnell_core::engineer::queue {

namespace {

constexpr double kSpacingMs = 5'000;       // between two calls, whatever their tiers
constexpr double kOpenWindowMs = 20'000;   // since the last call: non-urgent calls may go
constexpr double kInfoSpacingMs = 60'000;  // since the last call, for an info call
constexpr std::uint64_t kInfoLapSpacing = 3;
constexpr double kCalmMs = 1'200;
constexpr double kLongWaitMs = 15'000;  // an important call waiting this long goes anyway

// These calls need neither a calm driver nor the 20 s window, only the 5 s spacing.
bool urgent_enough(const PendingCall& call) {
  return call.tier == CallTier::Critical || (call.tier == CallTier::Important && call.urgent);
}

}  // namespace

std::optional<model::EngineerCall> engineer_next_call(EngineerQueue& queue) {
  const double now = queue.now_ms;
  auto& pending = queue.pending;
  std::erase_if(pending, [now](const PendingCall& call) {
    return now - call.queued_ms > max_pending_age_ms(call.tier);
  });
  if (pending.empty()) return std::nullopt;
  // Before the first call last_spoken_ms is minus infinity, so elapsed is infinite and passes
  // every spacing check.
  const double elapsed = now - queue.last_spoken_ms;
  if (elapsed < kSpacingMs) return std::nullopt;

  const bool calm = queue.calm_since && now - *queue.calm_since >= kCalmMs;
  // With the last info call on lap 4 the next may go from lap 7; the 64-bit sum cannot wrap.
  const bool info_allowed =
      calm && elapsed >= kInfoSpacingMs &&
      (!queue.last_info_call_lap || std::uint64_t{queue.laps_completed} >=
                                        std::uint64_t{*queue.last_info_call_lap} + kInfoLapSpacing);
  const bool open = elapsed >= kOpenWindowMs;
  const auto eligible = [&](const PendingCall& call) {
    if (calm && open) return info_allowed || call.tier != CallTier::Info;
    if (!calm && open)
      return urgent_enough(call) ||
             (call.tier == CallTier::Important && now - call.queued_ms >= kLongWaitMs);
    return urgent_enough(call);
  };

  // Critical first, then older first; a stable insertion sort of at most 49 indexes.
  std::array<std::uint8_t, kClipCount> order{};
  const std::size_t n = pending.size();
  const auto before = [&](std::uint8_t a, std::uint8_t b) {
    if (pending[a].tier != pending[b].tier) return pending[a].tier > pending[b].tier;
    return pending[a].queued_ms < pending[b].queued_ms;
  };
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t j = i;
    const auto index = static_cast<std::uint8_t>(i);
    // The strict comparison leaves calls of equal tier and time in queue order.
    while (j > 0 && before(index, order[j - 1])) {
      order[j] = order[j - 1];
      --j;
    }
    order[j] = index;
  }
  for (std::size_t k = 0; k < n; ++k) {
    // A copy, because the erase below invalidates references into pending.
    const PendingCall call = pending[order[k]];
    if (!eligible(call)) continue;
    pending.erase(pending.begin() + order[k]);
    queue.last_spoken_ms = now;
    if (call.tier == CallTier::Info) queue.last_info_call_lap = queue.laps_completed;
    return model::EngineerCall{std::string(clip_spec(call.clip).id), call.tier, {}, {}};
  }
  return std::nullopt;
}

}  // namespace varnell_core::engineer::queue
