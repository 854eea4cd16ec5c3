#pragma once

// The bytes of a hand-made datagram for a game parser's tests: zeroed to the packet's size,
// with little-endian setters by offset that chain. A game's packet derives from it
// (`class Packet : public PacketBytes<Packet>`) and writes its header in its constructor.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "gt7/protocol/raw/byte_order.h"

namespace varnell_test {

template <class Self>
class PacketBytes {
 public:
  template <class T>
  Self& put(std::size_t offset, T value) {
    varnell_core::gt7::protocol::raw::store_le<T>(bytes_.data() + offset, value);
    return self();
  }
  // The text's bytes from `offset`, without a terminator.
  Self& text(std::size_t offset, std::string_view value) {
    for (std::size_t i = 0; i < value.size(); ++i)
      bytes_[offset + i] = static_cast<std::uint8_t>(value[i]);
    return self();
  }
  std::vector<std::uint8_t>& bytes() { return bytes_; }
  operator std::span<const std::uint8_t>() const { return bytes_; }

 protected:
  explicit PacketBytes(std::size_t size) : bytes_(size, 0) {}

 private:
  Self& self() { return static_cast<Self&>(*this); }
  std::vector<std::uint8_t> bytes_;
};

}  // namespace varnell_test
