// Any bytes as the `points` parameter of a track map request: the JSON kit parses the
// text and track_map_points reads it within a limit taken from the first byte.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "bridge/params.h"

namespace bridge = varnell_core::bridge;
namespace json = varnell_core::json;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t limit = data[0] == 0xFF ? bridge::kMaxMapPoints : data[0];
  auto value = json::parse(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  if (!value) return 0;
  const auto points = bridge::track_map_points(&*value, limit);
  if (points.size() > limit) __builtin_trap();
  for (const auto& p : points)
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) __builtin_trap();
  // The same value as a member of params, as the request hands it over.
  json::Value params = json::Value::object();
  params["points"] = std::move(*value);
  if (bridge::track_map_points(bridge::param(params, "points"), limit) != points) __builtin_trap();
  return 0;
}
