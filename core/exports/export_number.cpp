#include "exports/export_number.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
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

// "00" to "99", two digits a look-up.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// The decimal digits of `value` at `at`, the last one first; their end.
char* write_whole(char* at, std::uint64_t value) {
  int digits = 1;
  for (std::uint64_t power = 10; digits < 20 && value >= power; power *= 10) ++digits;
  char* const end = at + digits;
  char* first = end;
  while (value >= 100) {
    first -= 2;
    std::memcpy(first, &kDigitPairs[2 * (value % 100)], 2);
    value /= 100;
  }
  if (value >= 10)
    std::memcpy(first - 2, &kDigitPairs[2 * value], 2);
  else
    first[-1] = static_cast<char>('0' + value);
  return end;
}

}  // namespace

char* write_export_number(char* at, float value) {
  if (!std::isfinite(value)) return at;
  // A float has 24 significant bits and 10^4 takes 14, so the scaled double is the exact
  // value in units of 10^-4, and rounding it to an integer (ties to even, the default mode)
  // rounds the float's exact value as the fixed conversion does.
  const double scaled = static_cast<double>(value) * 10'000.0;
  const double magnitude = std::fabs(scaled);
  if (!(magnitude < 0x1p53)) return write_converted(at, value);
  // Below 2^52 adding 2^52 leaves no fraction bit, so the sum is rounded to the integer in
  // the default mode, and taking 2^52 away again is exact; above, every double is whole.
  const double rounded = magnitude < 0x1p52 ? (magnitude + 0x1p52) - 0x1p52 : magnitude;
  const auto units = static_cast<std::uint64_t>(rounded);
  if (units == 0) {
    *at = '0';
    return at + 1;
  }
  if (scaled < 0) *at++ = '-';
  at = write_whole(at, units / 10'000);
  const auto fraction = static_cast<unsigned>(units % 10'000);
  if (fraction == 0) return at;
  // All four decimals are laid down (the room is there); the end drops the trailing zeros.
  *at = '.';
  std::memcpy(at + 1, &kDigitPairs[2 * (fraction / 100)], 2);
  std::memcpy(at + 3, &kDigitPairs[2 * (fraction % 100)], 2);
  const int width = fraction % 10 != 0 ? 4 : fraction % 100 != 0 ? 3 : fraction % 1000 != 0 ? 2 : 1;
  return at + 1 + width;
}

std::string format_export_number(float value) {
  char text[kMaxExportNumberChars];
  return std::string(text, write_export_number(text, value));
}

}  // namespace varnell_core::exports
