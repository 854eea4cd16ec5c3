/*
 * Writes one replay clock reading as a JSON object through a chain of writer calls, whose order is
 * the order of the keys.
 */
#include "model/replay_status.h"

#include "json/json.h"

namespace varnell_core::model {

void write_replay_status(json::Writer& out, const ReplayStatus& status) {
  out.begin_object()
      .key("path")
      .string(status.path)
      .key("playing")
      .boolean(status.playing)
      .key("speed")
      .f64(status.speed)
      .key("positionMs")
      .f64(status.positionMs)
      .key("durationMs")
      .f64(status.durationMs)
      .end_object();
}

}  // namespace varnell_core::model
