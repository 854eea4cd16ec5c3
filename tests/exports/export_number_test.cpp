#include "exports/export_number.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace varnell_core::exports {
namespace {

// The form by its definition: the widened double's fixed text at four decimals, trimmed.
std::string fixed_four_reference(float value) {
  if (!std::isfinite(value)) return {};
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, static_cast<double>(value),
                                 std::chars_format::fixed, 4)
                       .ptr;
  std::string out(text, end);
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out == "-0" ? "0" : out;
}

void expect_reference_text(float value) {
  ASSERT_EQ(format_export_number(value), fixed_four_reference(value))
      << "bits 0x" << std::hex << std::bit_cast<std::uint32_t>(value);
}

TEST(ExportNumberOracle, RandomFloatsOfEveryMagnitude) {
  std::mt19937 bits(20261218);
  for (int i = 0; i < 400'000; ++i)
    expect_reference_text(std::bit_cast<float>(static_cast<std::uint32_t>(bits())));
}

TEST(ExportNumberOracle, TelemetryRangesAndTies) {
  std::mt19937 draw(7);
  std::uniform_real_distribution<float> range(-400.0f, 400.0f);
  for (int i = 0; i < 200'000; ++i) expect_reference_text(range(draw));
  // Multiples of 1/32 up to 4096: every odd one ends in a tie at the fifth decimal.
  for (int k = -131'072; k <= 131'072; ++k) expect_reference_text(static_cast<float>(k) / 32.0f);
}

TEST(ExportNumberOracle, EveryFloatAroundTheLargestScaledInteger) {
  // Past 2^53 units of 10^-4 the text comes from the general conversion.
  const float edge = static_cast<float>(0x1p53 / 10'000.0);
  for (float sign : {1.0f, -1.0f}) {
    float value = sign * edge;
    for (int i = 0; i < 2'000; ++i) value = std::nextafter(value, 0.0f);
    for (int i = 0; i < 4'000; ++i) {
      expect_reference_text(value);
      value = std::nextafter(value, sign * INFINITY);
    }
  }
}

}  // namespace
}  // namespace varnell_core::exports
