#include "engineer/voice/voice_step.h"

#include <utility>

#include "engineer/rules/engineer_rules.h"

namespace varnell_core::engineer::voice {

void VoiceStep::on_settings(const engine::settings::EngineSettings& settings) {
  engineer.level = settings.engineerLevel;
  if (settings.engineerEnabled && !enabled) queue::engineer_reset(engineer);
  enabled = settings.engineerEnabled;
}

FrameCalls VoiceStep::on_frame(rules::FrameValues values, double now_ms) {
  FrameCalls out;
  if (enabled) {
    auto call = rules::engineer_rules(engineer, values, now_ms);
    if (call && (!max.quiet || call->tier == engine::events::CallTier::Critical))
      out.rule = std::move(call);
  }
  if (auto answer = engine::engineer::max_box_reminder(max, values))
    out.max = engine::engineer::max_call(std::move(*answer));
  return out;
}

void VoiceStep::on_lap(const session::records::LapSummary& lap, rules::FrameValues values,
                       std::span<const model::CarStanding> standings) {
  if (enabled) rules::engineer_lap_calls(engineer, lap, values, standings);
  engine::engineer::max_record_lap(max, lap.timeMs, lap.valid, lap.sectorTimes);
}

void VoiceStep::on_new_session() {
  queue::engineer_reset(engineer);
  engine::engineer::max_reset(max);
}

}  // namespace varnell_core::engineer::voice
