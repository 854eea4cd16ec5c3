/*
 * Converts bytes to padded base64 text and back, three bytes against four characters at a time.
 * Both directions share one alphabet, since the decoder's reverse table is computed from the
 * encoder's string. The decoder checks each group before it stores that group's bytes, and a
 * failure returns only the error, not the bytes decoded so far.
 */
#include "codec/base64.h"

#include <algorithm>
#include <array>
#include <string>

namespace varnell_core::codec {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of each byte in the alphabet, 64 for "not in the alphabet".
constexpr std::array<std::uint8_t, 256> kValues = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(64);
  for (std::uint8_t i = 0; i < 64; ++i) values[static_cast<unsigned char>(kAlphabet[i])] = i;
  return values;
}();

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // The bytes 4D 61 6E (hex) split into the 6-bit values 19, 22, 5 and 46, giving "TWFu".
    const std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  const std::size_t rest = bytes.size() - i;
  // One left-over byte fills two characters, with four zero bits at the end: 4D gives 19 and 16,
  // "TQ==".
  if (rest == 1) {
    const std::uint32_t n = bytes[i] << 16;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += "==";
  } else if (rest == 2) {
    const std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += '=';
  }
  return out;
}

Result<std::vector<std::uint8_t>> base64_decode(std::string_view text, std::size_t keep) {
  const auto invalid_at = [](std::size_t position) {
    return fail("invalid base64 at byte " + std::to_string(position));
  };
  const std::size_t n = text.size();
  std::vector<std::uint8_t> out;
  // The smaller bound counts, because `keep` defaults to the largest size and must not be reserved
  // as it stands.
  out.reserve(std::min(keep, n / 4 * 3));
  const auto put = [&](std::uint32_t byte) {
    // Bytes past `keep` are dropped here while the loop goes on checking the text.
    if (out.size() < keep) out.push_back(static_cast<std::uint8_t>(byte));
  };
  for (std::size_t g = 0; g < n; g += 4) {
    std::uint32_t v[4] = {0, 0, 0, 0};
    std::size_t digits = 4;  // data digits in this group; fewer only in a padded last group
    for (std::size_t k = 0; k < 4; ++k) {
      const std::size_t at = g + k;
      if (at >= n) return invalid_at(n);
      const char c = text[at];
      if (c == '=') {
        // One digit holds only 6 bits, less than a byte, so padding cannot start before the third
        // place.
        if (k < 2) return invalid_at(at);
        if (k == 2) {
          // Padding in third place needs a second "=": both "TQ=" and "TQ=A" fail at 3, the first
          // because the text ends there.
          if (at + 1 >= n) return invalid_at(n);
          if (text[at + 1] != '=') return invalid_at(at + 1);
        }
        digits = k;
        break;
      }
      v[k] = kValues[static_cast<unsigned char>(c)];
      if (v[k] == 64) return invalid_at(at);
    }
    if (digits < 4) {
      // The padded group is the last; its unused bits must be zero (canonical text).
      if (g + 4 < n) return invalid_at(g + 4);
      // Two digits carry 12 bits for one byte, leaving 4 unused: "TR==" fails at 1, as R is 17 and
      // its low bits are 0001.
      if (digits == 2 && (v[1] & 0x0F) != 0) return invalid_at(g + 1);
      // Three digits carry 18 bits for two bytes, leaving 2 unused.
      if (digits == 3 && (v[2] & 0x03) != 0) return invalid_at(g + 2);
    }
    // Padded places are still zero in v, so a short group combines the same way and only its whole
    // bytes are stored.
    const std::uint32_t bits = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    put(bits >> 16);
    if (digits >= 3) put((bits >> 8) & 0xFF);
    if (digits == 4) put(bits & 0xFF);
  }
  return out;
}

}  // namespace varnell_core::codec
