#pragma once

// Hand-made F1 25 datagrams for the parser tests: a zeroed packet of the kind's exact size
// with a header, and setters by offset.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "games/f1/f1_parser.h"
#include "games/f1/f1_wire.h"
#include "gt7/protocol/raw/byte_order.h"
#include "normalized/channel_ids.h"
#include "support/game_frame_values.h"
#include "support/packet_bytes.h"

namespace varnell_test::f1 {

using varnell_core::games::f1::F1PacketId;

inline constexpr std::uint64_t kUid = 77;

// A lap-data packet: where the first car's block starts, and each car's block size.
inline constexpr std::size_t kLapOffset = 29, kLapBlock = 57;

inline std::size_t size_of(F1PacketId id) {
  for (const auto& kind : varnell_core::games::f1::kF1PacketKinds)
    if (kind.id == id) return kind.size;
  return 0;
}

class Packet : public varnell_test::PacketBytes<Packet> {
 public:
  explicit Packet(F1PacketId id, std::uint64_t uid = kUid, std::uint8_t player = 0)
      : PacketBytes(size_of(id)) {
    put<std::uint16_t>(0, 2025);
    put<std::uint8_t>(6, static_cast<std::uint8_t>(id));
    put<std::uint64_t>(7, uid);
    put<float>(15, 12.5F);
    put<std::uint8_t>(27, player);
  }
};

using varnell_test::meta;   // the text of a text channel, or nullptr
using varnell_test::value;  // the value of a channel id in a frame

}  // namespace varnell_test::f1
