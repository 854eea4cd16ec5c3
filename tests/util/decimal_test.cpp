/*
 * Runs one table of texts through the signed 32-bit, unsigned 32-bit and unsigned 64-bit parsers.
 * Each row holds the three expected answers side by side, so it shows where the types part ways,
 * and an empty optional means the text is refused.
 */
#include "util/decimal.h"

#include <gtest/gtest.h>

#include <optional>

namespace varnell_core::util {
namespace {

TEST(ParseDecimal, StrictTextWithinTheTypesRange) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> i32;
    std::optional<std::uint32_t> u32;
    std::optional<std::uint64_t> u64;
    const char* why;
  };
  constexpr auto none = std::nullopt;
  // The limits come in pairs, the last value that fits and the next one. 2147483648 is refused as
  // signed 32-bit but read by both unsigned parsers, while 18446744073709551616 is 2^64, which
  // unchecked arithmetic would wrap to 0.
  const Case cases[] = {
      {"42", 42, 42u, 42u, "digits"},
      {"+7", 7, 7u, 7u, "a plus sign"},
      {"007", 7, 7u, 7u, "leading zeros"},
      {"-0", 0, none, none, "minus only where the type is signed"},
      {"-2147483648", INT32_MIN, none, none, "the most negative 32-bit value"},
      {"-2147483649", none, none, none, "one below it"},
      {"2147483647", INT32_MAX, 2147483647u, 2147483647u, "the largest signed 32-bit value"},
      {"2147483648", none, 2147483648u, 2147483648u, "one above it"},
      {"4294967296", none, none, 4294967296u, "one above the unsigned 32-bit range"},
      {"18446744073709551615", none, none, UINT64_MAX, "the largest 64-bit value"},
      {"18446744073709551616", none, none, none, "one above it"},
      {"", none, none, none, "empty"},
      {"+", none, none, none, "a sign alone"},
      {"+-1", none, none, none, "two signs"},
      {" 1", none, none, none, "white space"},
      {"1.0", none, none, none, "a fraction"},
      {"0x10", none, none, none, "hexadecimal"},
  };
  for (const Case& c : cases) {
    // EXPECT rather than ASSERT, so one wrong answer does not hide the remaining rows.
    EXPECT_EQ(parse_decimal_i32(c.text), c.i32) << c.why;
    EXPECT_EQ(parse_decimal_u32(c.text), c.u32) << c.why;
    EXPECT_EQ(parse_decimal_u64(c.text), c.u64) << c.why;
  }
}

}  // namespace
}  // namespace varnell_core::util
