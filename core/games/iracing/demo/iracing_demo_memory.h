#pragma once

// The iRacing demo: the memory image the game would publish at one demo step, in the
// layout the live reader reads, so that demo frames take the same road as live ones. Twelve
// cars in a race at a fictitious circuit; the demo car (car index 3) runs fourth. Pure.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "games/demo_car/demo_step.h"

namespace varnell_core::games::iracing::demo {

inline constexpr std::size_t kDemoIracingImageSize = 15'244;
inline constexpr std::size_t kDemoIracingVarCount = 78;
inline constexpr std::size_t kDemoIracingSessionInfoOffset = 11'344;
inline constexpr std::size_t kDemoIracingSessionInfoLen = 1'753;
inline constexpr std::size_t kDemoIracingBufferOffset = 13'104;
inline constexpr std::size_t kDemoIracingBufferLen = 2'140;
inline constexpr std::size_t kDemoIracingCars = 12;

// The demo's session-info text (it fits the 1,753-byte area).
std::string_view demo_iracing_session_info();

// The zero-filled image of 15,244 bytes holding the step's values.
std::vector<std::uint8_t> build_demo_iracing_memory(const demo_car::DemoStep& step);

// Writes element `index` of the demo variable `name` into the demo image's buffer,
// converted by the variable's type (integers truncated and saturated, NaN as 0); nothing
// for a name the demo does not publish, an index beyond its count or a short image.
void set_demo_iracing_var(std::span<std::uint8_t> image, std::string_view name, double value,
                          std::uint64_t index = 0);

}  // namespace varnell_core::games::iracing::demo
