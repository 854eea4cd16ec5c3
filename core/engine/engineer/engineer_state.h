#pragma once

// The race engineer's queue and Max's memory as the engine holds them, and the operations the
// engine thread calls on them per frame, per command and per new session. The engineer's
// rules, Max's hearing and the box reminder answer nothing yet: their states carry only what
// the engine itself reads and writes (the engineer's level, Max's quiet flag and a pending
// level asked for by the driver).

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/events/engineer_call.h"
#include "engine/settings/engine_settings.h"
#include "model/car_standing.h"
#include "normalized/frame.h"

namespace varnell_core::engine::engineer {

// The race engineer's state; one per engine, on the engine thread.
struct EngineerQueue {
  settings::EngineerLevel level = settings::EngineerLevel::Normal;
  std::vector<events::EngineerCall> pending;  // calls waiting to be spoken
};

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

// Clears everything but the level.
void engineer_reset(EngineerQueue& queue);
// Clears everything but the quiet flag; no level change stays pending.
void max_reset(MaxState& max);

// The per-frame rules over the frame's values at `now_ms` (engine time): the next due call.
std::optional<events::EngineerCall> engineer_rules(EngineerQueue& queue,
                                                   const normalized::Values& values, double now_ms);
// Max's answer to a sentence heard.
std::optional<MaxAnswer> on_max_heard(MaxState& max, std::string_view text, bool comments,
                                      const normalized::Values& values,
                                      std::span<const model::CarStanding> standings, double now_ms);
// Max's reminder to box, when the reminded lap is reached.
std::optional<MaxAnswer> max_box_reminder(MaxState& max, const normalized::Values& values);

// Max's answer as the engineer event's call: id "max", critical.
events::EngineerCall max_call(MaxAnswer answer);

}  // namespace varnell_core::engine::engineer
