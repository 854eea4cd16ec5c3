#pragma once

// The Automobilista 2 demo: the UDP datagrams the game would send for one demo step, in the
// layout the parser reads, so that demo frames take the live parsing road (duplicate filter,
// participant maps, standings). Pure: no state.

#include <cstdint>
#include <vector>

#include "games/demo_car/demo_step.h"

namespace varnell_core::games::ams2::demo {

// In order: telemetry (559 bytes) and timings (1,063); on steps with step mod 30 = 1 also
// race definition (308), game state (24), time statistics (1,040), participants (1,136) and
// vehicle names (1,164). Packet and category numbers are the step; bytes the demo does not
// set are 0.
std::vector<std::vector<std::uint8_t>> encode_demo_ams2_packets(const demo_car::DemoStep& step);

}  // namespace varnell_core::games::ams2::demo
