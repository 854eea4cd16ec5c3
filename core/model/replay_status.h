#pragma once

#include <string>

#include "json/json_fwd.h"

namespace varnell_core::model {

// The `replay` member of the engine's status: the replay player's clock read at one instant
// (`recorder/replay/`'s replay_state fills it). Members are the JSON keys.
struct ReplayStatus {
  std::string path;  // the recording file as displayed
  bool playing = false;
  double speed = 1.0;     // playback factor
  double positionMs = 0;  // the clamped replay clock, recording ms
  double durationMs = 0;  // time of the last sample, 0 without samples
  friend bool operator==(const ReplayStatus&, const ReplayStatus&) = default;
};

// Writes the object {path, playing, speed, positionMs, durationMs} as the next value.
void write_replay_status(json::Writer& out, const ReplayStatus& status);

}  // namespace varnell_core::model
