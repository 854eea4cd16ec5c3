#include "exports/export_number.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace varnell_core::exports {

float to_f32(double value) {
  constexpr double kMax = std::numeric_limits<float>::max();
  // Past the largest float by more than half an ulp the nearest float is infinity.
  constexpr double kHalfUlp = 0x1p103;
  if (value >= kMax + kHalfUlp) return std::numeric_limits<float>::infinity();
  if (value <= -(kMax + kHalfUlp)) return -std::numeric_limits<float>::infinity();
  if (value > kMax) return std::numeric_limits<float>::max();
  if (value < -kMax) return -std::numeric_limits<float>::max();
  return static_cast<float>(value);
}

std::string format_export_number(float value) {
  if (!std::isfinite(value)) return {};
  // The largest float has 39 digits before the point; the fixed conversion is exact and
  // correctly rounded (ties to even) from the widened double.
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, static_cast<double>(value),
                                          std::chars_format::fixed, 4);
  if (error != std::errc{}) return {};
  std::string out(text, end);
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  if (out == "-0") out = "0";
  return out;
}

}  // namespace varnell_core::exports
