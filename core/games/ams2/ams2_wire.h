#pragma once

// The Project CARS 2 UDP layout that Automobilista 2 sends (protocol version 2, little-endian,
// packed): the 12-byte header, the packet types with their accepted sizes, and reads that
// check that every byte of a field lies inside the datagram.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "gt7/protocol/raw/byte_order.h"

namespace varnell_core::games::ams2 {

inline constexpr std::size_t kAms2HeaderSize = 12;
inline constexpr std::uint16_t kAms2Port = 5606;

enum class Ams2PacketType : std::uint8_t {
  Telemetry = 0,
  RaceDefinition = 1,
  Participants = 2,
  Timings = 3,
  GameState = 4,
  TimeStats = 7,
  VehicleNames = 8,
};

// The largest type byte of the table, so per-type tables can be indexed by it.
inline constexpr std::size_t kAms2MaxPacketType = 8;

inline constexpr std::size_t kAms2TelemetrySize = 559;
inline constexpr std::size_t kAms2TelemetryShortSize = 556;
inline constexpr std::size_t kAms2RaceDefinitionSize = 308;
inline constexpr std::size_t kAms2ParticipantsSize = 1136;
inline constexpr std::size_t kAms2TimingsSize = 1063;
inline constexpr std::size_t kAms2TimingsShortSize = 1059;
inline constexpr std::size_t kAms2GameStateSize = 24;
inline constexpr std::size_t kAms2TimeStatsSize = 1040;
inline constexpr std::size_t kAms2VehicleNamesSize = 1164;
inline constexpr std::size_t kAms2VehicleNamesLongSize = 1452;

// The header fields every packet starts with.
struct Ams2Header {
  std::uint32_t packet_number = 0;    // counts every packet the game sends
  std::uint32_t category_number = 0;  // counts the packets of this type
  std::uint8_t partial_index = 0;
  std::uint8_t partial_count = 0;
  Ams2PacketType type = Ams2PacketType::Telemetry;
  std::uint8_t version = 0;
};

// The header of an accepted datagram: at least 12 bytes, a type of the table and one of that
// type's sizes. None otherwise (the game recogniser and the parser drop such datagrams).
std::optional<Ams2Header> ams2_packet_header(std::span<const std::uint8_t> datagram);

// `a - b` of two 32-bit counters as the two's-complement value: positive when `a` is newer
// (wrap-around included), without overflow.
inline std::int32_t ams2_serial_diff(std::uint32_t a, std::uint32_t b) {
  return static_cast<std::int32_t>(a - b);
}

// The little-endian T at `offset`, none when any of its bytes lies past the end.
template <class T>
std::optional<T> ams2_read(std::span<const std::uint8_t> bytes, std::size_t offset) {
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return std::nullopt;
  return gt7::protocol::raw::load_le<T>(bytes.data() + offset);
}

// A number field, 0 when outside.
template <class T>
T ams2_number(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return ams2_read<T>(bytes, offset).value_or(T{0});
}

// An f32 field widened; none when outside or not finite.
std::optional<double> ams2_finite_f32(std::span<const std::uint8_t> bytes, std::size_t offset);

}  // namespace varnell_core::games::ams2
