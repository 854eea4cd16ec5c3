#include "codec/base32.h"

#include <array>

#include "util/words.h"

namespace varnell_core::codec {
namespace {

constexpr char kBase32Alphabet[] = "abcdefghijklmnopqrstuvwxyz234567";

// Value of each byte after upper-casing, 32 for "not in the alphabet".
constexpr std::array<std::uint8_t, 256> kBase32Values = [] {
  std::array<std::uint8_t, 256> values{};
  values.fill(32);
  for (std::uint8_t i = 0; i < 26; ++i) values['A' + i] = i;
  for (std::uint8_t i = 0; i < 6; ++i) values['2' + i] = static_cast<std::uint8_t>(26 + i);
  return values;
}();

char base32_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

std::string encode_base32_text(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve((bytes.size() * 8 + 4) / 5);
  std::uint32_t bits = 0;  // pending bits, the oldest highest
  int count = 0;
  for (const std::uint8_t byte : bytes) {
    bits = (bits << 8) | byte;
    count += 8;
    while (count >= 5) {
      count -= 5;
      out += kBase32Alphabet[(bits >> count) & 31];
    }
    bits &= (1u << count) - 1;
  }
  if (count > 0) out += kBase32Alphabet[(bits << (5 - count)) & 31];
  return out;
}

Result<std::vector<std::uint8_t>> decode_base32_text(std::string_view text) {
  if (text.size() > kMaxBase32Text) return fail("invalid code");
  const std::string_view trimmed = util::trim_white_space(text);
  // 1, 3 and 6 characters of a group of 8 carry no whole byte beyond the ones before them.
  const std::size_t rest = trimmed.size() % 8;
  if (rest == 1 || rest == 3 || rest == 6) return fail("invalid code");
  std::vector<std::uint8_t> out;
  out.reserve(trimmed.size() * 5 / 8);
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : trimmed) {
    const std::uint8_t value = kBase32Values[static_cast<unsigned char>(base32_upper(c))];
    if (value == 32) return fail("invalid code");
    bits = (bits << 5) | value;
    count += 5;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> count));
      bits &= (1u << count) - 1;
    }
  }
  // The last character's unused low bits: another text with the same bytes is no code.
  if (bits != 0) return fail("invalid code");
  return out;
}

}  // namespace varnell_core::codec
