#pragma once

// The Assetto Corsa demo: the handshake answer and the car-information datagram the game
// would send, in the wire format the parser reads. Pure.

#include <cstdint>
#include <string_view>
#include <vector>

#include "games/demo_car/demo_step.h"

namespace varnell_core::games::ac::demo {

// The 408-byte handshake answer: each name (at most 49 UTF-16 units) in its 50-unit field,
// ended by a NUL unit and padded with '%' as the game pads it.
std::vector<std::uint8_t> encode_demo_ac_handshake(std::string_view car, std::string_view driver,
                                                   std::string_view track, std::string_view config);

// One 328-byte car-information datagram of the demo car's step.
std::vector<std::vector<std::uint8_t>> encode_demo_ac_packet(const demo_car::DemoStep& step);

}  // namespace varnell_core::games::ac::demo
