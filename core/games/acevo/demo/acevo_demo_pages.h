#pragma once

// The AC EVO demo: the three shared-memory pages the game would publish at one demo step,
// in the layout `parse_acevo_memory` reads. The physics page is the ACC demo's. Pure.

#include <cstdint>
#include <vector>

#include "games/demo_car/demo_step.h"

namespace varnell_core::games::acevo::demo {

// The demo's player car id (two words) and the car slot that holds it.
inline constexpr std::uint64_t kDemoAcevoPlayerIdHigh = 7;
inline constexpr std::uint64_t kDemoAcevoPlayerIdLow = 8;
inline constexpr std::size_t kDemoAcevoPlayerSlot = 3;

struct AcevoPages {
  std::vector<std::uint8_t> physics;      // 800 bytes
  std::vector<std::uint8_t> graphics;     // 4,900 bytes
  std::vector<std::uint8_t> static_page;  // 208 bytes
};

AcevoPages build_demo_acevo_pages(const demo_car::DemoStep& step);

}  // namespace varnell_core::games::acevo::demo
