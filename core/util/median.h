#pragma once

#include <span>
#include <vector>

namespace varnell_core::util {

// The values within 7 % of the median (the upper middle for an even count), in their input
// order; a negative median keeps nothing. Used to drop outlying lap times before averaging.
std::vector<double> values_near_median(std::span<const double> values);

}  // namespace varnell_core::util
