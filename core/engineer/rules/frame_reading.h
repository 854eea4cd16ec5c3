#pragma once

// How the rules read a frame: a channel is present when the frame carries it and its value
// is finite (normalized/frame_reading.h); a flag or position becomes a 32-bit integer by
// truncation, saturated.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>

#include "normalized/frame_reading.h"

namespace varnell_core::engineer::rules {

using FrameValues = std::span<const double>;

using normalized::present;
using normalized::present_four;

// A finite value truncated towards zero and saturated at the 32-bit limits.
inline std::int32_t saturate_i32(double finite) {
  constexpr double kMax = std::numeric_limits<std::int32_t>::max();
  constexpr double kMin = std::numeric_limits<std::int32_t>::min();
  if (finite >= kMax) return std::numeric_limits<std::int32_t>::max();
  if (finite <= kMin) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(finite);
}

// A flag or position channel as an integer, or none when absent.
inline std::optional<std::int32_t> present_i32(FrameValues values, std::size_t index) {
  const auto v = present(values, index);
  if (!v) return std::nullopt;
  return saturate_i32(*v);
}

}  // namespace varnell_core::engineer::rules
