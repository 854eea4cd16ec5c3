#pragma once

// The byte classes of JSON text that the quick passes (quick_check, fast_parse) read by and
// the writer escapes by. Internal to the JSON kit.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/utf8.h"

namespace varnell_core::json::detail {

// Containers open at once that the grammar refuses: opening the 128th is "recursion limit
// exceeded".
inline constexpr std::size_t kMaxDepth = 128;

// Bytes a string holds as they are: printable ASCII but the quote and the backslash.
constexpr std::array<bool, 256> plain_string_bytes() {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x80; ++c) plain[static_cast<std::size_t>(c)] = true;
  plain['"'] = false;
  plain['\\'] = false;
  return plain;
}
inline constexpr std::array<bool, 256> kPlainStringBytes = plain_string_bytes();

inline bool is_plain_string_byte(char c) {
  return kPlainStringBytes[static_cast<unsigned char>(c)];
}
// A high bit in each byte of `x` that is not plain (a control byte, 0x80 or more, a quote or
// a backslash), and maybe in bytes above one that is: the lowest mark is the first such byte.
inline std::uint64_t special_string_bytes(std::uint64_t x) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHigh = 0x8080808080808080;
  // A mark where a byte of `v` is zero.
  const auto zero_byte = [](std::uint64_t v) { return (v - kOnes) & ~v & kHigh; };
  return (x & kHigh) | ((x - kOnes * 0x20) & ~x & kHigh) | zero_byte(x ^ (kOnes * '"')) |
         zero_byte(x ^ (kOnes * '\\'));
}

// The first byte from `p` on that is not plain, or `end`. Eight bytes at a time (the last
// eight of a text may overlap the eight before); a text of four to seven bytes as two
// overlapping halves of one word, byte by byte only when one of them is special: keys and
// channel names are mostly plain all through.
inline const char* skip_plain_string_bytes(const char* p, const char* end) {
  if (end - p < 8) {
    if (end - p >= 4) {
      std::uint32_t low, high;
      std::memcpy(&low, p, sizeof low);
      std::memcpy(&high, end - 4, sizeof high);
      if (special_string_bytes(low | std::uint64_t{high} << 32) == 0) return end;
    }
    while (p != end && is_plain_string_byte(*p)) ++p;
    return p;
  }
  static_assert(std::endian::native == std::endian::little, "the first byte is the lowest");
  const char* const last = end - 8;
  for (;;) {
    std::uint64_t x;
    std::memcpy(&x, p, sizeof x);
    if (const std::uint64_t special = special_string_bytes(x); special != 0)
      return p + (std::countr_zero(special) >> 3);
    if (p == last) return end;
    p = p + 8 < last ? p + 8 : last;
  }
}

inline bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

inline int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

inline void skip_blanks(const char*& p, const char* end) {
  while (p != end && is_blank(*p)) ++p;
}

// `word` at `p`: true with `p` past it.
inline bool skip_literal(const char*& p, const char* end, std::string_view word) {
  if (static_cast<std::size_t>(end - p) < word.size() || std::string_view(p, word.size()) != word)
    return false;
  p += word.size();
  return true;
}

// The UTF-8 form of a code point (at most U+10FFFF).
inline void append_utf8(std::string& out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

// The four hex digits at `p` (moved past them) as a UTF-16 code unit; -1 unless they stand
// there.
inline int read_code_unit(const char*& p, const char* end) {
  if (end - p < 4) return -1;
  int unit = 0;
  for (int i = 0; i < 4; ++i) {
    const int digit = hex_value(*p++);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

// One well-formed UTF-8 sequence of two to four bytes at `p` (no overlong form, no surrogate,
// nothing above U+10FFFF): true with `p` past it.
inline bool skip_utf8_sequence(const char*& p, const char* end) {
  const std::size_t length = base::utf8_sequence_length(p, end);
  if (length < 2) return false;
  p += length;
  return true;
}

}  // namespace varnell_core::json::detail
