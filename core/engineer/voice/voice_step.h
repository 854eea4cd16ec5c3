#pragma once

// `VoiceStep`: the race engineer and Max as the engine drives them, in the engine's order:
// settings, every published frame, every completed lap, every sentence heard, every new
// session. The engine and `varnell-devtools engineer` hold one each; it is owned by one
// thread (the engine thread) and takes no lock.

#include <optional>
#include <span>
#include <string_view>

#include "engineer/queue/engineer_queue.h"
#include "engineer/rules/frame_reading.h"
#include "max/max_state.h"
#include "model/car_standing.h"
#include "model/engine_settings.h"
#include "model/engineer_call.h"
#include "session/records/lap_summary.h"

namespace varnell_core::engineer::voice {

// What one frame sends through the host's engineer operation, in this order.
struct FrameCalls {
  std::optional<model::EngineerCall> rule;  // the engineer's call, past Max's quiet
  std::optional<model::EngineerCall> max;   // Max's box reminder
};

// Max's answer to a sentence, and the engineer level it changed (the engine's setting follows).
struct HeardCall {
  model::EngineerCall call;
  std::optional<model::EngineerLevel> level;
};

struct VoiceStep {
  queue::EngineerQueue engineer;
  max::MaxState max;
  bool enabled = false;  // the setting `engineerEnabled` as last applied

  // A settings record: the level at once; switching the engineer on resets it.
  void on_settings(const model::EngineSettings& settings);
  // A published frame at `now_ms` (frame time): the rules while enabled, a non-critical call
  // held back (and consumed) while Max is quiet, then Max's box reminder whatever the setting.
  FrameCalls on_frame(rules::FrameValues values, double now_ms);
  // A completed lap: the lap calls while enabled, then Max's lap record.
  void on_lap(const session::records::LapSummary& lap, rules::FrameValues values,
              std::span<const model::CarStanding> standings);
  // A sentence heard at `now_ms`: Max's answer, whatever the quiet flag; a level he was asked
  // for becomes the engineer's and is no longer pending. Nothing when Max stays silent.
  std::optional<HeardCall> on_heard(std::string_view text, bool comments, rules::FrameValues values,
                                    std::span<const model::CarStanding> standings, double now_ms);
  // A new live session: the engineer reset keeping its level, Max's keeping its quiet flag.
  void on_new_session();
};

// Max's answer as the engineer event's call: id "max", critical, his clips and note.
model::EngineerCall max_call(max::MaxAnswer answer);

}  // namespace varnell_core::engineer::voice
