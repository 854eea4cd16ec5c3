#pragma once

#include <chrono>
#include <string>

#include "json/json.h"
#include "recorder/replay/replay_source.h"

namespace varnell_core::engine::status {

// The `replay` member of the engine's status snapshot.
struct ReplayStatus {
  std::string path;
  bool playing = false;
  double speed = 1.0;
  double position_ms = 0;  // extrapolated to `now`, never past the duration
  double duration_ms = 0;  // time of the last sample, 0 without samples
};

// Where the replay stands at `now`: while playing, the position advances from the last
// clock reading at the replay speed (a reading in the future counts as no time passed).
ReplayStatus replay_status(const recorder::replay::ReplaySource& source,
                           std::chrono::steady_clock::time_point now);
inline ReplayStatus replay_status(const recorder::replay::ReplaySource& source) {
  return replay_status(source, std::chrono::steady_clock::now());
}

// Writes the object {path, playing, speed, positionMs, durationMs} as the next value.
void write_replay_status(json::Writer& out, const ReplayStatus& status);

}  // namespace varnell_core::engine::status
