// The rFactor 2 plugin pair through its reader and the LMU parser. Input: a u32
// (little-endian) telemetry length, taken modulo the bytes that follow plus one; that many
// bytes are the telemetry copy and the rest is the scoring copy.
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "games/lmu/lmu_memory.h"

namespace lmu = varnell_core::games::lmu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const std::span<const std::uint8_t> rest(data + 4, size - 4);
  const std::uint32_t declared = data[0] | (std::uint32_t{data[1]} << 8) |
                                 (std::uint32_t{data[2]} << 16) | (std::uint32_t{data[3]} << 24);
  const std::size_t split = declared % (rest.size() + 1);
  if (auto record = lmu::read_rf2_maps(rest.first(split), rest.subspan(split))) {
    lmu::parse_lmu_memory(std::move(*record));
  }
  return 0;
}
