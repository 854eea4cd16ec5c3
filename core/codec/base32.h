#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

// RFC 4648 base32 (alphabet A-Z 2-7) without "=" padding: the text form of the peer link's
// engineer codes and share secrets.
namespace varnell_core::codec {

// The longest text `decode_base32_text` reads: a code is a few hundred characters, so
// anything near this is no code and is refused before it is decoded.
inline constexpr std::size_t kMaxBase32Text = 4096;

// Lower case, no padding: 26 characters for 16 bytes. Cannot fail.
std::string encode_base32_text(std::span<const std::uint8_t> bytes);

// Unicode white space trimmed at both ends and ASCII letters upper-cased, then strict: only
// the 32 alphabet characters, a length whose remainder mod 8 is 0, 2, 4, 5 or 7 and zero
// unused bits in the last character. A text over kMaxBase32Text bytes, or anything else
// refused, is "invalid code". The empty text decodes to no bytes.
Result<std::vector<std::uint8_t>> decode_base32_text(std::string_view text);

}  // namespace varnell_core::codec
