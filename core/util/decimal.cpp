/*
 * Reads an optional sign, digits and nothing else into an integer, with one template behind the
 * three exported functions. The magnitude is read unsigned and checked against the type's range
 * before the sign is applied.
 */
#include "util/decimal.h"

#include <charconv>
#include <limits>
#include <system_error>
#include <type_traits>

namespace varnell_core::util {
namespace {

template <class T>
std::optional<T> parse_decimal(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || (std::is_signed_v<T> && text.front() == '-'))) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // from_chars alone would accept "12x" as 12, because it stops at the first non-digit without an
  // error.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  // The magnitude in the unsigned type, so that the most negative value fits too.
  using Magnitude = std::make_unsigned_t<T>;
  Magnitude magnitude = 0;
  if (std::from_chars(text.data(), text.data() + text.size(), magnitude).ec != std::errc())
    return std::nullopt;
  const auto largest = static_cast<Magnitude>(std::numeric_limits<T>::max());
  // For std::int32_t `largest` is 2147483647, so "-2147483648" passes and "2147483648" does not.
  if (magnitude > (negative ? largest + 1 : largest)) return std::nullopt;
  // Unsigned subtraction wraps: 0 - 5 is 4294967291, which converts to -5.
  return static_cast<T>(negative ? Magnitude{0} - magnitude : magnitude);
}

}  // namespace

std::optional<std::int32_t> parse_decimal_i32(std::string_view text) {
  return parse_decimal<std::int32_t>(text);
}

std::optional<std::uint32_t> parse_decimal_u32(std::string_view text) {
  return parse_decimal<std::uint32_t>(text);
}

std::optional<std::uint64_t> parse_decimal_u64(std::string_view text) {
  return parse_decimal<std::uint64_t>(text);
}

}  // namespace varnell_core::util
