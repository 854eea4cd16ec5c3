/*
 * Decides by type byte and exact length whether a datagram is accepted, then reads its header and
 * float fields. Later reads go by offset, so the length check is what ties an offset to a known
 * layout. Nothing is kept between calls.
 */
#include "games/ams2/ams2_wire.h"

#include <cmath>

namespace varnell_core::games::ams2 {
namespace {

bool size_accepted(std::uint8_t type, std::size_t size) {
  switch (type) {
    case 0: return size == kAms2TelemetrySize || size == kAms2TelemetryShortSize;
    case 1: return size == kAms2RaceDefinitionSize;
    case 2: return size == kAms2ParticipantsSize;
    case 3: return size == kAms2TimingsSize || size == kAms2TimingsShortSize;
    case 4: return size == kAms2GameStateSize;
    case 7: return size == kAms2TimeStatsSize;
    case 8: return size == kAms2VehicleNamesSize || size == kAms2VehicleNamesLongSize;
    default: return false;
  }
}

}  // namespace

std::optional<Ams2Header> ams2_packet_header(std::span<const std::uint8_t> datagram) {
  // The length test must stay first, as it keeps datagram[10] inside the data.
  if (datagram.size() < kAms2HeaderSize || !size_accepted(datagram[10], datagram.size()))
    return std::nullopt;
  Ams2Header header;
  header.packet_number = gt7::protocol::raw::load_le<std::uint32_t>(datagram.data());
  header.category_number = gt7::protocol::raw::load_le<std::uint32_t>(datagram.data() + 4);
  header.partial_index = datagram[8];
  header.partial_count = datagram[9];
  // size_accepted let through only 0 to 4, 7 and 8, so the cast gives a named enumerator.
  header.type = static_cast<Ams2PacketType>(datagram[10]);
  header.version = datagram[11];
  return header;
}

std::optional<double> ams2_finite_f32(std::span<const std::uint8_t> bytes, std::size_t offset) {
  const auto value = ams2_read<float>(bytes, offset);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return static_cast<double>(*value);
}

}  // namespace varnell_core::games::ams2
