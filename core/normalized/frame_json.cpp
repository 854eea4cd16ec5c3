/*
 * Builds a JSON object from one frame, adding the channel values in catalogue order so that a
 * reader finds a channel by array position.
 */
#include "normalized/frame_json.h"

#include "json/json.h"

namespace varnell_core::normalized {

json::Value frame_json(const Frame& frame) {
  json::Value values = json::Value::array();
  for (double x : frame.v) values.push_back(json::number(x));
  json::Value out = json::Value::object();
  out["seq"] = frame.seq;
  out["t"] = json::number(frame.t);
  out["cap"] = frame.cap;
  out["source"] = frame.source;
  out["v"] = std::move(values);
  return out;
}

}  // namespace varnell_core::normalized
