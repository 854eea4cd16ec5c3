#pragma once

// The datagram a demo writer fills: zero bytes of the packet's size, then little-endian
// fields and plain texts at the writer's own offsets. Nothing is written past the end.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "gt7/protocol/raw/byte_order.h"

namespace varnell_core::games::demo_car {

class DemoDatagram {
 public:
  explicit DemoDatagram(std::size_t size) : bytes_(size, 0) {}

  template <class T>
  DemoDatagram& put(std::size_t offset, T value) {
    if (offset <= bytes_.size() && bytes_.size() - offset >= sizeof(T))
      gt7::protocol::raw::store_le<T>(bytes_.data() + offset, value);
    return *this;
  }
  // The bytes of `value` as they are, cut at the end of the datagram.
  DemoDatagram& text(std::size_t offset, std::string_view value) {
    if (offset >= bytes_.size()) return *this;
    const std::size_t n = std::min(value.size(), bytes_.size() - offset);
    std::copy_n(value.begin(), n, bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
    return *this;
  }
  std::vector<std::uint8_t> take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace varnell_core::games::demo_car
