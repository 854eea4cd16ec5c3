// Copies of the game's "$pcars2$" block: a viewed-participant byte, the sequence number read
// before the copy (u32 little-endian), then the copy. Accepted temperatures go into a frame.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "games/ams2/ams2_tread.h"

namespace ams2 = varnell_core::games::ams2;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const auto viewed = static_cast<std::int8_t>(data[0]);
  const std::uint32_t sequence =
      data[1] | (data[2] << 8) | (data[3] << 16) | (static_cast<std::uint32_t>(data[4]) << 24);
  const std::span<const std::uint8_t> copy(data + 5, size - 5);
  const auto temps = ams2::read_pcars2_tread_block(copy, viewed, sequence);
  if (!temps) return 0;
  varnell_core::games::GameFrame frame;
  frame.meta.emplace_back("tyres.temperatureSource", "ams2UdpGeneral");
  ams2::apply_ams2_shared_tread(frame, *temps);
  for (double t : *temps)
    if (!std::isfinite(t)) std::abort();
  if (frame.meta.size() != 1) std::abort();
  return 0;
}
