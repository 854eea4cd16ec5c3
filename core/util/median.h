#pragma once

#include <span>
#include <vector>

namespace varnell_core::util {

// The IEEE total order: a negative NaN first, then -inf .. -0, +0 .. +inf, then a positive
// NaN. A strict weak order over every double, for sorts that must not break on NaN.
bool total_less(double a, double b);

// The values within 7 % of the median (the upper middle for an even count), in their input
// order; a negative median keeps nothing. Used to drop outlying lap times before averaging.
std::vector<double> values_near_median(std::span<const double> values);

// The same values written into `out` without allocating, `sorted` holding the sort; both at
// least as long as `values`. Returns how many were written.
std::size_t values_near_median(std::span<const double> values, std::span<double> sorted,
                               std::span<double> out);

}  // namespace varnell_core::util
