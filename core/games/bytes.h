#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Fixed-size text fields of game packets and shared-memory pages. A field is a byte offset
// plus a maximum length (bytes for 8-bit fields, 16-bit little-endian units for UTF-16
// fields). Readers never fail: a field past the buffer's end reads as empty or is cut
// at the end, bad text reads with U+FFFD, and the result is trimmed of Unicode white space.
namespace varnell_core::games {

// The bytes up to the first zero (or the field's or buffer's end) as UTF-8.
std::string read_utf8z(std::span<const std::uint8_t> buffer, std::size_t offset,
                       std::size_t max_bytes);

// Units up to a zero unit (and, when `stop_at_terminator`, up to `terminator`: Assetto
// Corsa pads its names with '%'), converted to UTF-8; unpaired surrogates become U+FFFD.
std::string read_utf16z(std::span<const std::uint8_t> buffer, std::size_t offset,
                        std::size_t max_units, bool stop_at_terminator = false,
                        char16_t terminator = 0);

// Writes `text` as UTF-16 little-endian, at most max_units - 1 units, so the field's last
// unit (zero in a zeroed page) stays the terminator. A surrogate pair is never split, and
// nothing is written past the buffer's end. Max 0 or 1 writes nothing.
void write_utf16z(std::span<std::uint8_t> buffer, std::size_t offset, std::size_t max_units,
                  std::string_view text);

}  // namespace varnell_core::games
