#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "recorder/file/recording.h"

namespace varnell_core::recorder::replay {

// The samples as the recording reader returns them.
using file::RecordedSample;

// The replay player's state while the engine replays a recording. Owned by the engine
// thread; the player advances it, the engine's status reads it.
struct ReplaySource {
  file::RecordingMeta meta;             // the recording's, its `game` choosing the engine's path
  std::string path;                     // as displayed
  std::vector<RecordedSample> samples;  // file order, never changed after the load
  std::size_t next = 0;                 // first sample not yet handed out
  double speed = 1.0;                   // replay rate, 1.0 = real time
  double position = 0.0;                // recording ms at the last clock reading
  bool playing = true;
  // The monotonic instant at which `position` was valid (the load time at first); none
  // counts as no time passed.
  std::optional<std::chrono::steady_clock::time_point> last_reading;
};

}  // namespace varnell_core::recorder::replay
