#pragma once

// The four GT7 packet layouts and the layout the user asks for. Each layout extends the
// previous one: A (296 bytes), B (316), ~ (344), C (368).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "json/json_fwd.h"

namespace varnell_core::gt7::protocol::raw {

// The index is the layout's number everywhere (catalogue `requires`, frame `cap` - 1).
enum class PacketType : std::uint8_t { A = 0, B = 1, Tilde = 2, C = 3 };

inline constexpr std::size_t kPacketTypeCount = 4;
inline constexpr std::array<PacketType, kPacketTypeCount> kPacketTypes = {
    PacketType::A, PacketType::B, PacketType::Tilde, PacketType::C};

// JSON texts, by index. The tilde layout is "TILDE" in JSON; only the catalogue's labels
// show it as "~".
inline constexpr std::array<std::string_view, kPacketTypeCount> kPacketTypeTexts = {"A", "B",
                                                                                    "TILDE", "C"};

constexpr std::size_t packet_type_index(PacketType type) { return static_cast<std::size_t>(type); }

// Datagram size of the layout in bytes.
constexpr std::size_t packet_size(PacketType type) {
  constexpr std::array<std::size_t, kPacketTypeCount> sizes = {296, 316, 344, 368};
  return sizes[packet_type_index(type)];
}

// The one-byte heartbeat that asks the console for this layout.
constexpr char heartbeat_byte(PacketType type) {
  constexpr std::array<char, kPacketTypeCount> bytes = {'A', 'B', '~', 'C'};
  return bytes[packet_type_index(type)];
}

// Capability level of frames built from this layout (1-4).
constexpr std::uint8_t packet_cap(PacketType type) {
  return static_cast<std::uint8_t>(packet_type_index(type) + 1);
}

constexpr std::string_view packet_type_text(PacketType type) {
  return kPacketTypeTexts[packet_type_index(type)];
}

// The layout the user requests; AUTO lets the link learn the richest one.
enum class PacketMode : std::uint8_t { Auto = 0, A = 1, B = 2, Tilde = 3, C = 4 };

inline constexpr std::array<std::string_view, 5> kPacketModeTexts = {"AUTO", "A", "B", "TILDE",
                                                                     "C"};

constexpr std::string_view packet_mode_text(PacketMode mode) {
  return kPacketModeTexts[static_cast<std::size_t>(mode)];
}

// "unknown variant `x`, expected one of `A`, `B`, `TILDE`, `C`" for any other text.
Result<PacketType> packet_type_from_str(std::string_view text);
Result<PacketMode> packet_mode_from_str(std::string_view text);

// JSON readers (inside json::read_text / read_value): a string naming the value.
PacketType read_packet_type(const json::Node& node);
PacketMode read_packet_mode(const json::Node& node);

}  // namespace varnell_core::gt7::protocol::raw
