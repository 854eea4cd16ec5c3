#pragma once

#include <cstddef>

namespace varnell_core::base {

// The length of the well-formed UTF-8 sequence (RFC 3629) that starts at `p`, before `end`:
// 1 for ASCII, 2 to 4 otherwise; 0 when none starts there (an overlong form, a surrogate,
// a code point above U+10FFFF, a stray continuation byte or a sequence cut off by `end`).
// The one rule of the text checks and the JSON kit. `p` must be before `end`.
inline std::size_t utf8_sequence_length(const char* p, const char* end) {
  const auto lead = static_cast<unsigned char>(*p);
  if (lead < 0x80) return 1;
  // The allowed range of the first continuation byte is what rules out overlong forms,
  // surrogates and code points above U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  std::size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (static_cast<std::size_t>(end - p) < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(p[i]);
    if (b < low || b > high) return 0;
    low = 0x80;
    high = 0xBF;
  }
  return length;
}

}  // namespace varnell_core::base
