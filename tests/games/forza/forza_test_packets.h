#pragma once

// Hand-made Forza data-out datagrams for the parser tests: a zeroed datagram of a layout's
// size, accepted as it is (race on 1, maximum rpm 8,000), with setters by offset.

#include <cstdint>
#include <span>
#include <vector>

#include "gt7/protocol/raw/byte_order.h"

namespace varnell_test::forza {

class Datagram {
 public:
  explicit Datagram(std::size_t size) : bytes_(size, 0) {
    put<std::int32_t>(0, 1);
    put<float>(8, 8000.0F);
  }
  // The dash part's offset of this layout (232, or 244 for Horizon's 324 bytes).
  std::size_t dash() const { return bytes_.size() == 324 ? 244 : 232; }

  template <class T>
  Datagram& put(std::size_t offset, T value) {
    varnell_core::gt7::protocol::raw::store_le<T>(bytes_.data() + offset, value);
    return *this;
  }
  // A dash field at D + `offset`.
  template <class T>
  Datagram& dash(std::size_t offset, T value) {
    return put<T>(dash() + offset, value);
  }
  operator std::span<const std::uint8_t>() const { return bytes_; }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace varnell_test::forza
