#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

// Little-endian reads and writes on a byte buffer for the MoTeC tests, written apart from
// the exporter so that a test compares against the layout, not against the writer's code.
namespace varnell_test::ld {

inline void set_u16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
  b.at(at) = static_cast<std::uint8_t>(v & 0xFF);
  b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}

inline void set_u32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
  set_u16(b, at, static_cast<std::uint16_t>(v & 0xFFFF));
  set_u16(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

inline void set_f32(std::vector<std::uint8_t>& b, std::size_t at, float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, 4);
  set_u32(b, at, bits);
}

// ASCII only: the caller's text is already what the field holds.
inline void set_text(std::vector<std::uint8_t>& b, std::size_t at, std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) b.at(at + i) = static_cast<std::uint8_t>(text[i]);
}

inline std::uint16_t u16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return static_cast<std::uint16_t>(b.at(at) | b.at(at + 1) << 8);
}

inline std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
  return u16(b, at) | static_cast<std::uint32_t>(u16(b, at + 2)) << 16;
}

inline float f32(const std::vector<std::uint8_t>& b, std::size_t at) {
  const std::uint32_t bits = u32(b, at);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

// The zero-ended text of a field of `width` bytes (the whole field when no zero ends it).
inline std::string_view text(const std::vector<std::uint8_t>& b, std::size_t at,
                             std::size_t width) {
  std::string_view field(reinterpret_cast<const char*>(b.data() + at), width);
  return field.substr(0, field.find('\0'));
}

}  // namespace varnell_test::ld
