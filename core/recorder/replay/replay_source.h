#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace varnell_core::recorder::replay {

// One sample of a loaded recording. The recording reader adds the payload; the replay
// clock only needs the time.
struct RecordedSample {
  std::uint32_t time_ms = 0;  // since the start of the recording, ascending in a file
};

// The replay player's state while the engine replays a recording. Owned by the engine
// thread; the player advances it, the engine's status reads it.
struct ReplaySource {
  std::string path;                     // as displayed
  std::vector<RecordedSample> samples;  // file order, never changed after the load
  std::size_t next = 0;                 // first sample not yet handed out
  double speed = 1.0;                   // replay rate, 1.0 = real time
  double position = 0.0;                // recording ms at the last clock reading
  bool playing = true;
  std::optional<std::chrono::steady_clock::time_point> last_reading;
};

}  // namespace varnell_core::recorder::replay
