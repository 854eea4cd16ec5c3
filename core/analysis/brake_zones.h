#pragma once

#include <vector>

#include "analysis/lap_analysis.h"
#include "analysis/lap_trace.h"

namespace varnell_core::analysis {

// The braking zones of a lap in lap order, with their entry, minimum and exit figures. Empty
// unless the trace has both "inputs.brake" and "vehicle.speed". `length_m` is the lap length
// used for `startFrac`.
std::vector<BrakeZone> find_brake_zones(const LapTrace& trace, double length_m);

}  // namespace varnell_core::analysis
