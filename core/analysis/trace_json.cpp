/*
 * Builds the JSON form of a lap trace, turning the times and each channel's values into arrays
 * through one shared helper.
 */
#include "analysis/trace_json.h"

#include "json/json.h"

namespace varnell_core::analysis {

namespace {

// A fixed figure, not measured from the trace; the real point times are in "t".
constexpr double kNominalHz = 20.0;

json::Value widened_array(const std::vector<float>& values) {
  json::Value array = json::Value::array();
  // Reaches the underlying array so its room is reserved once.
  auto& items = array.get_ref<json::Value::array_t&>();
  items.reserve(values.size());
  for (float v : values) items.push_back(json::number(static_cast<double>(v)));
  return array;
}

}  // namespace

json::Value trace_json(const LapTrace& trace) {
  json::Value channels = json::Value::object();
  for (const TraceChannel& channel : trace.channels)
    channels[channel.id] = widened_array(channel.values);
  json::Value out = json::Value::object();
  out["channels"] = std::move(channels);
  out["hz"] = kNominalHz;
  out["t"] = widened_array(trace.time);
  return out;
}

}  // namespace varnell_core::analysis
