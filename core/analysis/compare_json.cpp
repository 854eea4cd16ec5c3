/*
 * Turns the points and zones of a lap comparison into JSON value trees. Each builder starts from
 * an empty object and fills it member by member. For a zone, zone_comparison_value hands its own
 * object to zone_side_value once per side, so the two sides land in it as nested objects under "a"
 * and "b".
 */
#include "analysis/compare_json.h"

#include "json/json.h"
#include "json/optional.h"

namespace varnell_core::analysis {

namespace {

json::Value float_pair(const std::array<std::optional<float>, 2>& pair) {
  json::Value out = json::Value::array();
  // An absent side still takes its slot as null, so the array has two elements whatever is
  // missing: {nullopt, 0.5f} becomes [null, 0.5].
  for (const auto& value : pair)
    out.push_back(value ? json::number(static_cast<double>(*value)) : json::Value(nullptr));
  return out;
}

// Takes plain doubles, so unlike float_pair it has no absent side to map to null.
json::Value number_pair(const std::array<double, 2>& pair) {
  return json::Value::array({json::number(pair[0]), json::number(pair[1])});
}

}  // namespace

void zone_side_value(json::Value& object, std::string_view key, const ZoneSide& side) {
  json::Value value = json::Value::object();
  value["startM"] = json::number(side.startM);
  value["entryKmh"] = json::number(side.entryKmh);
  value["minKmh"] = json::number(side.minKmh);
  value["peakBrake"] = json::number(side.peakBrake);
  value["timeToPeakS"] = json::number(side.timeToPeakS);
  value["coastS"] = json::number(side.coastS);
  value["fullThrottleM"] = json::optional_number(side.fullThrottleM);
  object[std::string(key)] = std::move(value);
}

json::Value comparison_point_value(const ComparisonPoint& point) {
  json::Value out = json::Value::object();
  out["m"] = json::number(static_cast<double>(point.m));
  out["speed"] = float_pair(point.speed);
  out["throttle"] = float_pair(point.throttle);
  out["brake"] = float_pair(point.brake);
  out["gear"] = float_pair(point.gear);
  out["deltaMs"] = json::number(static_cast<double>(point.deltaMs));
  return out;
}

json::Value zone_comparison_value(const ZoneComparison& zone) {
  json::Value out = json::Value::object();
  out["zone"] = zone.zone;
  out["startM"] = json::number(zone.startM);
  zone_side_value(out, "a", zone.a);
  zone_side_value(out, "b", zone.b);
  out["sectionMs"] = number_pair(zone.sectionMs);
  out["deltaMs"] = json::number(zone.deltaMs);
  return out;
}

}  // namespace varnell_core::analysis
