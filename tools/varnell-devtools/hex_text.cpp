/*
 * Converts between bytes and hex text, one byte to two digits in both directions.
 */
#include "hex_text.h"

#include "codec/percent.h"

namespace varnell_devtools {

using varnell_core::codec::hex_digit;

std::optional<std::vector<std::uint8_t>> parse_hex(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  // The first digit of a pair waits here, and -1 means none is waiting. For "4a", 4 is held, then
  // 4 * 16 + 10 gives 74.
  int high = -1;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    const int digit = hex_digit(c);
    if (digit < 0) return std::nullopt;
    if (high < 0) {
      high = digit;
    } else {
      bytes.push_back(static_cast<std::uint8_t>(high * 16 + digit));
      high = -1;
    }
  }
  // A digit still waiting has no partner: "4a5" gives no bytes at all.
  if (high >= 0) return std::nullopt;
  return bytes;
}

std::string hex_text(std::span<const std::uint8_t> bytes) {
  constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const std::uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

}  // namespace varnell_devtools
