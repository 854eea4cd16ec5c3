// Le Mans Ultimate block copies through the block reader and the parser (see lmu_patches.h
// for the input form: patches over the demo block).
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "games/demo_car/demo_step.h"
#include "games/lmu/demo/lmu_demo_block.h"
#include "games/lmu/lmu_memory.h"
#include "lmu_patches.h"

namespace lmu = varnell_core::games::lmu;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::uint8_t> demo =
      lmu::demo::build_demo_lmu_block(varnell_core::games::demo_car::demo_step_at(120));
  static std::vector<std::uint8_t> copy;
  varnell_fuzz::lmu_block_copy({data, size}, demo, copy);
  if (auto record = lmu::read_lmu_block(copy)) {
    lmu::parse_lmu_memory(std::move(*record));
  }
  return 0;
}
