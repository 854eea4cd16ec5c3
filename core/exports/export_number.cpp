#include "exports/export_number.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>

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

namespace {

// The fixed conversion of the widened double: exact and correctly rounded (ties to even). The
// largest float has 39 digits before the point.
char* write_converted(char* at, float value) {
  char text[64];
  const auto [end, error] = std::to_chars(text, text + sizeof text, static_cast<double>(value),
                                          std::chars_format::fixed, 4);
  if (error != std::errc{}) return at;
  std::string_view digits(text, static_cast<std::size_t>(end - text));
  while (digits.back() == '0') digits.remove_suffix(1);
  if (digits.back() == '.') digits.remove_suffix(1);
  if (digits == "-0") digits = "0";
  return std::copy(digits.begin(), digits.end(), at);
}

}  // namespace

char* write_export_number(char* at, float value) {
  if (!std::isfinite(value)) return at;
  // A float has 24 significant bits and 10^4 takes 14, so the scaled double is the exact
  // value in units of 10^-4, and rounding it to an integer (ties to even, the default mode)
  // rounds the float's exact value as the fixed conversion does.
  const double scaled = static_cast<double>(value) * 10'000.0;
  if (!(std::fabs(scaled) < 0x1p53)) return write_converted(at, value);
  const double rounded = std::nearbyint(scaled);
  const auto units = static_cast<std::uint64_t>(std::fabs(rounded));
  if (units == 0) {
    *at = '0';
    return at + 1;
  }
  if (rounded < 0) *at++ = '-';
  at = std::to_chars(at, at + kMaxExportNumberChars, units / 10'000).ptr;
  auto fraction = static_cast<unsigned>(units % 10'000);
  if (fraction == 0) return at;
  int width = 4;
  while (fraction % 10 == 0) {
    fraction /= 10;
    --width;
  }
  *at++ = '.';
  for (int i = width - 1; i >= 0; --i) {
    at[i] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  return at + width;
}

std::string format_export_number(float value) {
  char text[kMaxExportNumberChars];
  return std::string(text, write_export_number(text, value));
}

}  // namespace varnell_core::exports
