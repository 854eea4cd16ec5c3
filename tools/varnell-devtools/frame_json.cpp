/*
 * Writes one decoded game frame as a JSON object, streaming its parts to the caller's Writer in a
 * fixed order. Missing standings become null, so the key is there either way.
 */
#include "frame_json.h"

#include "model/session_input_json.h"
#include "model/standings_json.h"
#include "normalized/channel_ids.h"

namespace model = varnell_core::model;

namespace varnell_devtools {

void write_frame(varnell_core::json::Writer& out, std::size_t from,
                 const varnell_core::games::GameFrame& frame) {
  namespace normalized = varnell_core::normalized;
  out.begin_object();
  out.key("from").uinteger(from);
  out.key("game_time_ms").optional_f64(frame.game_time_ms);
  out.key("frame").begin_object();
  for (std::size_t i = 0; i < normalized::kChannelCount; ++i)
    out.key(normalized::kChannelIds[i]).f64(frame.values[i]);  // NaN prints null
  out.end_object();
  out.key("input");
  varnell_core::model::write_session_input(out, frame.input);
  out.key("meta").begin_array();
  // Pairs are written as two-element arrays, not as an object, which keeps their order and any
  // repeated key.
  for (const auto& [key, text] : frame.meta) out.begin_array().string(key).string(text).end_array();
  out.end_array();
  out.key("standings");
  if (frame.standings)
    varnell_core::model::write_standings(out, *frame.standings);
  else
    out.null();
  out.end_object();
}

}  // namespace varnell_devtools
