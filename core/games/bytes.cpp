/*
 * Converts between fixed-size text fields and UTF-8 strings. The two readers first find where the
 * text ends, then make valid UTF-8 of it and trim it; the writer encodes the other way and stops
 * when the field is full. All three limit the field to the buffer before they touch a byte.
 */
#include "games/bytes.h"

#include <algorithm>

#include "util/unicode.h"
#include "util/words.h"

namespace varnell_core::games {
namespace {

bool is_high_surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

std::string read_utf8z(std::span<const std::uint8_t> buffer, std::size_t offset,
                       std::size_t max_bytes) {
  // Needed before the subtraction below, which is unsigned and would wrap for an offset past the
  // end.
  if (offset >= buffer.size()) return {};
  const std::size_t length = std::min(max_bytes, buffer.size() - offset);
  const auto field = buffer.subspan(offset, length);
  const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
  const std::string_view bytes(reinterpret_cast<const char*>(field.data()),
                               static_cast<std::size_t>(end - field.begin()));
  // ASCII is valid UTF-8 as it is: skip the lossy pass (a per-frame cost with many cars).
  if (std::all_of(field.begin(), end, [](std::uint8_t b) { return b < 0x80; }))
    return std::string(util::trim_white_space(bytes));
  // A multi-byte character cut by the field's end also comes this way.
  return std::string(util::trim_white_space(util::utf8_lossy(bytes)));
}

std::string read_utf16z(std::span<const std::uint8_t> buffer, std::size_t offset,
                        std::size_t max_units, bool stop_at_terminator, char16_t terminator) {
  std::u16string units;
  for (std::size_t i = 0; i < max_units; ++i) {
    const std::size_t at = offset + 2 * i;
    // The first test catches an offset that wrapped around. The last drops an odd byte: of 5
    // bytes, units are read at 0 and 2, and the loop stops at 4.
    if (at < offset || at >= buffer.size() || buffer.size() - at < 2) break;
    const auto unit = static_cast<char16_t>(buffer[at] | (buffer[at + 1] << 8));
    if (unit == 0 || (stop_at_terminator && unit == terminator)) break;
    units.push_back(unit);
  }
  std::string text;
  text.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (is_high_surrogate(u) && i + 1 < units.size() && is_low_surrogate(units[i + 1])) {
      // For example D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      const char32_t c =
          0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(units[i + 1]) - 0xDC00);
      util::append_utf8(text, c);
      ++i;
    } else {
      // append_utf8 turns a lone surrogate into U+FFFD.
      util::append_utf8(text, u);
    }
  }
  return std::string(util::trim_white_space(text));
}

void write_utf16z(std::span<std::uint8_t> buffer, std::size_t offset, std::size_t max_units,
                  std::string_view text) {
  // Also keeps max_units - 1 from wrapping at 0.
  if (max_units <= 1 || offset >= buffer.size()) return;
  const std::size_t room = std::min(max_units - 1, (buffer.size() - offset) / 2);
  std::size_t written = 0;
  const auto put = [&](char16_t unit) {
    const std::size_t at = offset + 2 * written++;
    buffer[at] = static_cast<std::uint8_t>(unit & 0xFF);
    buffer[at + 1] = static_cast<std::uint8_t>(unit >> 8);
  };
  for (char32_t c : util::decode_utf8(text)) {
    if (c >= 0x10000) {
      // The break ends the whole text, so no shorter character lands after one that was left out.
      // `written` never passes `room`, so the difference cannot wrap.
      if (room - written < 2) break;
      put(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      put(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      if (room - written < 1) break;
      put(static_cast<char16_t>(c));
    }
  }
}

}  // namespace varnell_core::games
