/*
 * Bounds-checked reads for the layouts: a missing number becomes NaN, which stays distinct from a
 * real 0, and a missing record becomes none.
 */
#include "games/lmu/lmu_layout.h"

#include <limits>

namespace varnell_core::games::lmu {

double f64_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return field_or<double>(bytes, offset, std::numeric_limits<double>::quiet_NaN());
}

double f32_at(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return field_or<float>(bytes, offset, std::numeric_limits<float>::quiet_NaN());
}

std::optional<std::span<const std::uint8_t>> record_at(std::span<const std::uint8_t> bytes,
                                                       std::size_t offset, std::size_t size) {
  // Testing the offset first keeps the unsigned subtraction from wrapping.
  if (offset > bytes.size() || bytes.size() - offset < size) return std::nullopt;
  return bytes.subspan(offset, size);
}

}  // namespace varnell_core::games::lmu
