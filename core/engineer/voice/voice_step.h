#pragma once

// `VoiceStep`: the race engineer and Max as the engine drives them, in the engine's order:
// settings, every published frame, every completed lap, every new session. The engine and
// `varnell-devtools engineer` hold one each; it is owned by one thread (the engine thread)
// and takes no lock.

#include <optional>
#include <span>

#include "engine/engineer/engineer_state.h"
#include "engine/events/engineer_call.h"
#include "engine/settings/engine_settings.h"
#include "engineer/queue/engineer_queue.h"
#include "engineer/rules/frame_reading.h"
#include "model/car_standing.h"
#include "session/records/lap_summary.h"

namespace varnell_core::engineer::voice {

// What one frame sends through the host's engineer operation, in this order.
struct FrameCalls {
  std::optional<engine::events::EngineerCall> rule;  // the engineer's call, past Max's quiet
  std::optional<engine::events::EngineerCall> max;   // Max's box reminder
};

struct VoiceStep {
  queue::EngineerQueue engineer;
  engine::engineer::MaxState max;
  bool enabled = false;  // the setting `engineerEnabled` as last applied

  // A settings record: the level at once; switching the engineer on resets it.
  void on_settings(const engine::settings::EngineSettings& settings);
  // A published frame at `now_ms` (frame time): the rules while enabled, a non-critical call
  // held back (and consumed) while Max is quiet, then Max's box reminder whatever the setting.
  FrameCalls on_frame(rules::FrameValues values, double now_ms);
  // A completed lap: the lap calls while enabled, then Max's lap record.
  void on_lap(const session::records::LapSummary& lap, rules::FrameValues values,
              std::span<const model::CarStanding> standings);
  // A new live session: the engineer reset keeping its level, Max's keeping its quiet flag.
  void on_new_session();
};

}  // namespace varnell_core::engineer::voice
