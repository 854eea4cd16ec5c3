#pragma once

#include <limits>

// The values a number field may hold that are not numbers: every reader and writer must
// meet them without a crash or a wrong answer.
namespace varnell_test {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

// The same for the channels and files that hold floats.
namespace float_values {
inline constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
inline constexpr float kInf = std::numeric_limits<float>::infinity();
}  // namespace float_values

}  // namespace varnell_test
