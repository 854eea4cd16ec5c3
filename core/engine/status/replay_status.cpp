/*
 * Computes where a replay stands at a given instant and writes that state as a JSON object; a
 * paused replay reports its stored position as it is.
 */
#include "engine/status/replay_status.h"

#include <algorithm>
#include <cmath>

namespace varnell_core::engine::status {

ReplayStatus replay_status(const recorder::replay::ReplaySource& source,
                           std::chrono::steady_clock::time_point now) {
  ReplayStatus status;
  status.path = source.path;
  status.playing = source.playing;
  status.speed = source.speed;
  status.duration_ms = source.samples.empty() ? 0.0 : source.samples.back().time_ms;
  status.position_ms = source.position;
  if (source.playing) {
    double seconds = 0;
    if (source.last_reading)
      seconds = std::max(0.0, std::chrono::duration<double>(now - *source.last_reading).count());
    // Seconds are scaled to milliseconds and by the speed: position 1000, half a second and speed
    // 2 give 2000. std::min would hand a NaN position through, so NaN is replaced by the duration.
    const double position = source.position + seconds * 1000.0 * source.speed;
    status.position_ms =
        std::isnan(position) ? status.duration_ms : std::min(position, status.duration_ms);
  }
  return status;
}

void write_replay_status(json::Writer& out, const ReplayStatus& status) {
  out.begin_object()
      .key("path")
      .string(status.path)
      .key("playing")
      .boolean(status.playing)
      .key("speed")
      .f64(status.speed)
      .key("positionMs")
      .f64(status.position_ms)
      .key("durationMs")
      .f64(status.duration_ms)
      .end_object();
}

}  // namespace varnell_core::engine::status
