#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gt7/demo/demo_state.h"
#include "gt7/protocol/decrypt/packet_cipher.h"
#include "gt7/protocol/raw/packet_layout.h"

namespace varnell_bench {

// 4,096 consecutive demo datagrams of `layout`, about 68 s of driving at 60 Hz. With
// `padded_size` each packet is written, padded with zeros to that size and enciphered again
// (an odd-size datagram).
inline std::vector<std::vector<std::uint8_t>> demo_datagrams(
    varnell_core::gt7::protocol::raw::PacketType layout, std::size_t padded_size = 0) {
  namespace gt7 = varnell_core::gt7;
  constexpr int kDatagrams = 4096;
  gt7::demo::DemoState demo = gt7::demo::build_demo_track(layout);
  std::vector<std::vector<std::uint8_t>> out;
  for (int i = 0; i < kDatagrams; ++i) {
    if (padded_size == 0) {
      out.push_back(gt7::demo::next_demo_packet(demo));
      continue;
    }
    auto bytes = gt7::protocol::raw::encode_demo_packet(gt7::demo::step_demo_physics(demo));
    bytes.resize(padded_size, 0);
    out.push_back(gt7::protocol::decrypt::encrypt_packet(bytes, layout, 0x9E3779B9u * i));
  }
  return out;
}

}  // namespace varnell_bench
