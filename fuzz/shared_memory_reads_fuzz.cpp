// Each shared-memory variant's read over in-memory views of the input, attempt loops
// included. Byte 0 picks the variant (ACC, Assetto Corsa, AC EVO, LMU block, rFactor 2
// plugin pair, iRacing); byte 1 is a tear mask: copy k (k < 8) of a view, when bit k is
// set, sees the game rewrite the view's change marker right after it. The rest: the three
// pages of page_set.h (the plugin pair takes the first two; iRacing the first as its image),
// or for the LMU block patches over the demo block (lmu_patches.h). Two reads per input, so
// the kept markers are compared too. The broadcasting client is not built (it would open a
// socket).
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "games/demo_car/demo_step.h"
#include "games/lmu/demo/lmu_demo_block.h"
#include "games/source/game_source.h"
#include "lmu_patches.h"
#include "page_set.h"
#include "platform/shared_memory.h"

namespace source = varnell_core::games::source;
using varnell_core::platform::InMemoryView;
using varnell_core::platform::ViewCopy;

namespace {

std::unique_ptr<InMemoryView> view_of(std::span<const std::uint8_t> bytes, std::uint8_t mask,
                                      std::size_t marker) {
  auto view = std::make_unique<InMemoryView>(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  view->set_copy_hook([mask, marker](const ViewCopy& copy, std::span<std::uint8_t> live) {
    if (copy.number <= 8 && (mask >> (copy.number - 1) & 1) && marker < live.size()) ++live[marker];
  });
  return view;
}

const std::vector<std::uint8_t>& demo_block() {
  static const auto block = varnell_core::games::lmu::demo::build_demo_lmu_block(
      varnell_core::games::demo_car::demo_step_at(120));
  return block;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t variant = data[0] % 6;
  const std::uint8_t mask = data[1];
  const std::span<const std::uint8_t> rest(data + 2, size - 2);
  const auto pages = varnell_fuzz::split_pages(rest);
  std::optional<source::SharedMemoryMaps> maps;
  switch (variant) {
    case 0:
    case 1: {
      source::AcFamilyMaps m;
      m.layout = variant == 0 ? varnell_core::games::acc::AcLayout::Acc
                              : varnell_core::games::acc::AcLayout::Ac;
      m.physics = view_of(pages.physics, mask, 0);
      m.graphics = view_of(pages.graphics, 0, 0);
      m.static_page = view_of(pages.static_page, 0, 0);
      maps = std::move(m);
      break;
    }
    case 2: {
      source::AcevoMaps m;
      m.physics = view_of(pages.physics, mask, 0);
      m.graphics = view_of(pages.graphics, mask >> 4, 0);
      m.static_page = view_of(pages.static_page, 0, 0);
      maps = std::move(m);
      break;
    }
    case 3: {
      std::vector<std::uint8_t> block;
      varnell_fuzz::lmu_block_copy(rest, demo_block(), block);
      maps = source::LmuBlockMaps{view_of(block, mask, 1'700), {}};
      break;
    }
    case 4:
      maps =
          source::Rf2PairMaps{view_of(pages.physics, mask, 0), view_of(pages.graphics, 0, 0), {}};
      break;
    default: {
      source::IracingMaps m;
      m.memory = view_of(rest, mask, 48);  // the first buffer's tick count
      maps = std::move(m);
      break;
    }
  }
  source::Instant now{};
  for (int read = 0; read < 2; ++read) {
    if (const auto frame = source::read_shared_memory_maps(*maps, now))
      for (double v : frame->values)
        if (std::isinf(v)) __builtin_trap();
    now += std::chrono::milliseconds(1'500);
  }
  return 0;
}
