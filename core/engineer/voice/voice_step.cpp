/*
 * Drives two separate states, the engineer's queue and Max's, from the same events. The enabled
 * flag gates only the engineer's frame and lap work, so Max's goes on without it. The two meet
 * where Max's quiet flag filters the engineer's frame calls and where a level asked of Max is
 * copied into the queue.
 */
#include "engineer/voice/voice_step.h"

#include <utility>

#include "engineer/rules/engineer_rules.h"
#include "max/hearing.h"

namespace varnell_core::engineer::voice {

void VoiceStep::on_settings(const model::EngineSettings& settings) {
  engineer.level = settings.engineerLevel;
  // Compared before `enabled` is overwritten, so a settings record that repeats "on" keeps the
  // queue's state.
  if (settings.engineerEnabled && !enabled) queue::engineer_reset(engineer);
  enabled = settings.engineerEnabled;
}

FrameCalls VoiceStep::on_frame(rules::FrameValues values, double now_ms) {
  FrameCalls out;
  if (enabled) {
    auto call = rules::engineer_rules(engineer, values, now_ms);
    if (call && (!max.quiet || call->tier == model::CallTier::Critical)) out.rule = std::move(call);
  }
  if (auto answer = max::max_box_reminder(max, values)) out.max = max_call(std::move(*answer));
  return out;
}

void VoiceStep::on_lap(const session::records::LapSummary& lap, rules::FrameValues values,
                       std::span<const model::CarStanding> standings) {
  // While disabled, laps do not reach `laps_completed` either, since the lap calls do that
  // counting.
  if (enabled) rules::engineer_lap_calls(engineer, lap, values, standings);
  max::max_record_lap(max, lap.timeMs, lap.valid, lap.sectorTimes);
}

std::optional<HeardCall> VoiceStep::on_heard(std::string_view text, bool comments,
                                             rules::FrameValues values,
                                             std::span<const model::CarStanding> standings,
                                             double now_ms) {
  auto answer = max::on_max_heard(max, text, values, standings, comments, now_ms);
  if (!answer) return std::nullopt;
  // The exchange empties the pending level as it reads it, so a later answer cannot apply it
  // again.
  HeardCall out{max_call(std::move(*answer)), std::exchange(max.pending_level, std::nullopt)};
  if (out.level) engineer.level = *out.level;
  return out;
}

void VoiceStep::on_new_session() {
  queue::engineer_reset(engineer);
  max::reset_max_state(max);
}

model::EngineerCall max_call(max::MaxAnswer answer) {
  return {"max", model::CallTier::Critical, std::move(answer.clips), std::move(answer.note)};
}

}  // namespace varnell_core::engineer::voice
