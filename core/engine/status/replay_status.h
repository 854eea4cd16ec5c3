#pragma once

#include <chrono>
#include <string>

#include "json/json_fwd.h"
#include "recorder/replay/replay_player.h"

namespace varnell_core::engine::status {

// The `replay` member of the engine's status snapshot: the player's own record.
using ReplayStatus = recorder::replay::ReplayState;

// Where the replay stands at `now`, on the player's clock: while playing, the position
// advances from the last clock reading at the replay speed (a reading in the future counts
// as no time passed), never past the duration.
inline ReplayStatus replay_status(const recorder::replay::ReplaySource& source,
                                  std::chrono::steady_clock::time_point now) {
  return recorder::replay::replay_state(source, now);
}
inline ReplayStatus replay_status(const recorder::replay::ReplaySource& source) {
  return replay_status(source, std::chrono::steady_clock::now());
}

// Writes the object {path, playing, speed, positionMs, durationMs} as the next value.
void write_replay_status(json::Writer& out, const ReplayStatus& status);

}  // namespace varnell_core::engine::status
