#pragma once

#include <vector>

#include "analysis/lap_trace.h"

namespace varnell_core::analysis {

// The lap time (ms) at 0 %, 1 %, ..., 100 % of `length_m`, interpolated linearly on the
// trace's distance, scaled so that the 100 % entry equals `time_ms` (when both are above 0)
// and rounded to 0.1 ms. Empty without "lap.distance", with fewer than 2 points, or when
// `length_m` is not above 0.
std::vector<double> lap_splits(const LapTrace& trace, double length_m, double time_ms);

}  // namespace varnell_core::analysis
