#pragma once

#include <limits>

namespace varnell_core::util {

// A quiet NaN: what a reading that is not there, or not a number, becomes before it is
// written (a channel turns it into its absent value).
inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

}  // namespace varnell_core::util
