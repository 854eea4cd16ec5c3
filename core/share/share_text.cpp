#include "share/share_text.h"

#include <algorithm>
#include <cstdint>

#include "util/unicode.h"
#include "util/words.h"

namespace varnell_core::share {
namespace {

// Decoded a window at a time: a long text costs its own size, not four bytes a character.
constexpr std::size_t kWindowBytes = 4096;

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }
bool is_continuation(char byte) { return (static_cast<std::uint8_t>(byte) & 0xC0) == 0x80; }

}  // namespace

std::string sanitize_share_text(std::string_view text) {
  std::string kept;
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size() && count < kMaxShareTextCharacters;) {
    std::size_t end = std::min(text.size(), at + kWindowBytes);
    // A window never ends inside a sequence (at most three continuation bytes back).
    for (int back = 0; back < 3 && end < text.size() && end > at + 1 && is_continuation(text[end]);
         ++back)
      --end;
    for (char32_t c : util::decode_utf8(text.substr(at, end - at))) {
      if (is_control(c)) continue;
      util::append_utf8(kept, c);
      if (++count == kMaxShareTextCharacters) break;
    }
    at = end;
  }
  return std::string(util::trim_white_space(kept));
}

}  // namespace varnell_core::share
