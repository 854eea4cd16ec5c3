#pragma once

// The Forza demo: the datagram each game would send for one demo step, in the data-out
// layouts the parser reads, so that demo frames take the live parsing road. Pure.

#include <cstdint>
#include <vector>

#include "games/demo_car/demo_step.h"

namespace varnell_core::games::forza::demo {

// The demo's car ordinal and track ordinal (2019 Porsche 911 GT3 RS at Hakone).
inline constexpr std::int32_t kDemoForzaCar = 3072;
inline constexpr std::int32_t kDemoForzaTrack = 1640;

// One 331-byte Forza Motorsport datagram, zero-filled except the fields the demo sets.
std::vector<std::vector<std::uint8_t>> encode_demo_forza_packet(const demo_car::DemoStep& step);

// The same moment as one 324-byte Forza Horizon datagram (no tyre wear, no track ordinal).
std::vector<std::vector<std::uint8_t>> encode_demo_fh_packet(const demo_car::DemoStep& step);

}  // namespace varnell_core::games::forza::demo
