#pragma once

#include <string_view>

#include "analysis/compare.h"
#include "json/json_fwd.h"

// The JSON of a lap comparison's parts, as value trees (objects print their keys in byte
// order). Absent values and non-finite numbers are null; f32 values are widened exactly
// (0.1f prints 0.10000000149011612); each pair is a two-element array, A first.
namespace varnell_core::analysis {

// Sets object[key] to the side's seven members.
void zone_side_value(json::Value& object, std::string_view key, const ZoneSide& side);

// `m`, `speed`, `throttle`, `brake`, `gear`, `deltaMs`.
json::Value comparison_point_value(const ComparisonPoint& point);
// `zone`, `startM`, `a`, `b`, `sectionMs`, `deltaMs`.
json::Value zone_comparison_value(const ZoneComparison& zone);

}  // namespace varnell_core::analysis
