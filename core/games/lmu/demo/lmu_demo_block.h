#pragma once

// The Le Mans Ultimate demo: the "LMU_Data" block the game would publish at one demo step,
// in the layout `read_lmu_block` reads, so that demo frames take the live parsing road.
// Three vehicles in a race at the Circuit de la Sarthe; the demo car is the second, in
// position 2, 1.4 s behind the leader. Pure: no state.

#include <cstdint>
#include <vector>

#include "games/demo_car/demo_step.h"

namespace varnell_core::games::lmu::demo {

inline constexpr std::int32_t kDemoLmuGameVersion = 14'000;
inline constexpr std::int32_t kDemoLmuLeaderId = 7;
inline constexpr std::int32_t kDemoLmuPlayerId = 42;

// A zero-filled block of 324,820 bytes holding the step's values.
std::vector<std::uint8_t> build_demo_lmu_block(const demo_car::DemoStep& step);

}  // namespace varnell_core::games::lmu::demo
