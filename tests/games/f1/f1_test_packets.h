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

namespace varnell_test::f1 {

using varnell_core::games::f1::F1PacketId;

inline constexpr std::uint64_t kUid = 77;

class Packet {
 public:
  explicit Packet(F1PacketId id, std::uint64_t uid = kUid, std::uint8_t player = 0) {
    for (const auto& kind : varnell_core::games::f1::kF1PacketKinds)
      if (kind.id == id) bytes_.assign(kind.size, 0);
    put<std::uint16_t>(0, 2025);
    put<std::uint8_t>(6, static_cast<std::uint8_t>(id));
    put<std::uint64_t>(7, uid);
    put<float>(15, 12.5F);
    put<std::uint8_t>(27, player);
  }
  template <class T>
  Packet& put(std::size_t offset, T value) {
    varnell_core::gt7::protocol::raw::store_le<T>(bytes_.data() + offset, value);
    return *this;
  }
  Packet& text(std::size_t offset, std::string_view value) {
    for (std::size_t i = 0; i < value.size(); ++i)
      bytes_[offset + i] = static_cast<std::uint8_t>(value[i]);
    return *this;
  }
  std::vector<std::uint8_t>& bytes() { return bytes_; }
  operator std::span<const std::uint8_t>() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// The value of a channel id in a frame.
inline double value(const varnell_core::games::GameFrame& frame, std::string_view id) {
  return frame.values[*varnell_core::normalized::find_channel(id)];
}

// The text of a text channel, or nullptr.
inline const std::string* meta(const varnell_core::games::GameFrame& frame, std::string_view id) {
  for (const auto& [key, text] : frame.meta)
    if (key == id) return &text;
  return nullptr;
}

}  // namespace varnell_test::f1
