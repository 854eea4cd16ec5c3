#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gt7/protocol/raw/byte_order.h"

// The smallest datagrams each recogniser takes for its game, zeroed but for the fields it
// checks.
namespace varnell_test {

// An F1 25 motion packet (packet id 0 at byte 6); 1349 bytes is its exact size.
inline std::vector<std::uint8_t> f1_motion(std::size_t size = 1349) {
  std::vector<std::uint8_t> d(size, 0);
  varnell_core::gt7::protocol::raw::store_le<std::uint16_t>(d.data(), 2025);
  return d;
}

// A Forza "sled" or "dash" datagram (by its size) that is racing at `timestamp`.
inline std::vector<std::uint8_t> forza_datagram(std::size_t size, float timestamp) {
  std::vector<std::uint8_t> d(size, 0);
  varnell_core::gt7::protocol::raw::store_le<std::uint32_t>(d.data(), 1);
  varnell_core::gt7::protocol::raw::store_le<float>(d.data() + 8, timestamp);
  return d;
}

}  // namespace varnell_test
