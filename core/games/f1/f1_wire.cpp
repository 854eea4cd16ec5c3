/*
 * Recognises a datagram by its format number, id byte and exact length together.
 */
#include "games/f1/f1_wire.h"

namespace varnell_core::games::f1 {

std::optional<F1PacketKind> f1_packet_kind(std::span<const std::uint8_t> datagram) {
  // The id is read straight from byte 6, so shorter input has to leave first.
  if (datagram.size() < 7) return std::nullopt;
  const F1Reader reader(datagram);
  if (reader.get<std::uint16_t>(0) != kF1PacketFormat) return std::nullopt;
  const std::uint8_t id = datagram[6];
  for (const F1PacketKind& kind : kF1PacketKinds)
    if (static_cast<std::uint8_t>(kind.id) == id && kind.size == datagram.size()) return kind;
  return std::nullopt;
}

}  // namespace varnell_core::games::f1
