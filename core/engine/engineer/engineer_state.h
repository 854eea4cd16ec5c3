#pragma once

// Max's memory as the engine holds it, and the operations the engine thread calls on it per
// frame, per lap, per command and per new session. Max's hearing, the box reminder and the
// lap history answer and keep nothing yet: the state carries only what the engine itself
// reads and writes (Max's quiet flag and a pending level asked for by the driver). The race
// engineer lives in `engineer/` and both are driven through `engineer/voice/`'s VoiceStep.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/events/engineer_call.h"
#include "engine/settings/engine_settings.h"
#include "model/car_standing.h"

namespace varnell_core::engine::engineer {

// What Max says back: clips in playing order and a text to show.
struct MaxAnswer {
  std::vector<std::string> clips;
  std::optional<std::string> note;
};

// Max's memory; one per engine, on the engine thread.
struct MaxState {
  bool quiet = false;  // the driver asked Max to stay quiet: only critical calls are spoken
  std::optional<settings::EngineerLevel> pending_level;  // "less talk" / "more talk"
};

// Clears everything but the quiet flag; no level change stays pending.
void max_reset(MaxState& max);

// Max's answer to a sentence heard.
std::optional<MaxAnswer> on_max_heard(MaxState& max, std::string_view text, bool comments,
                                      std::span<const double> values,
                                      std::span<const model::CarStanding> standings, double now_ms);
// Max's reminder to box, when the reminded lap is reached.
std::optional<MaxAnswer> max_box_reminder(MaxState& max, std::span<const double> values);
// A completed lap into Max's lap history (time in ms, validity, sector times).
void max_record_lap(MaxState& max, double time_ms, bool valid,
                    std::span<const std::optional<double>> sector_times);

// Max's answer as the engineer event's call: id "max", critical.
events::EngineerCall max_call(MaxAnswer answer);

}  // namespace varnell_core::engine::engineer
