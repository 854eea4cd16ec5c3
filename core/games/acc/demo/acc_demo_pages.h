#pragma once

// The ACC and Assetto Corsa demo: the three shared-memory pages the game would publish at
// one demo step, in the layout `parse_acc_memory` reads, so that demo frames take the live
// parsing road. Pure: no state.

#include <cstdint>
#include <vector>

#include "games/acc/acc_memory.h"
#include "games/demo_car/demo_step.h"

namespace varnell_core::games::acc::demo {

// The demo's player car id and the car slot that holds it.
inline constexpr std::int32_t kDemoAccPlayerCarId = 7;
inline constexpr std::size_t kDemoAccPlayerSlot = 3;

struct AccPages {
  std::vector<std::uint8_t> physics;      // 800 bytes
  std::vector<std::uint8_t> graphics;     // 1,588 bytes for ACC, 288 for Assetto Corsa
  std::vector<std::uint8_t> static_page;  // 820 bytes
};

// Zero-filled pages holding the step's values in the given layout.
AccPages build_demo_acc_pages(AcLayout layout, const demo_car::DemoStep& step);

}  // namespace varnell_core::games::acc::demo
