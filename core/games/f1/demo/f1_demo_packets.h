#pragma once

// The F1 25 demo: the datagrams the game would send for one demo step, in the wire format
// the parser reads, so that demo frames take the live parsing road. Pure: no state.

#include <cstdint>
#include <vector>

#include "games/demo_car/demo_step.h"

namespace varnell_core::games::f1::demo {

// The demo session's UID (hexadecimal 5EEDF125), the same for every demo run.
inline constexpr std::uint64_t kDemoF1SessionUid = 1'592'652'069;

// In order: motion, lap data, car telemetry, car status, car damage, motion ex; on steps
// with step mod 30 = 1 also session, participants, car setups and session history. Each
// datagram has its packet's exact size, zero-filled except the bytes the demo sets.
std::vector<std::vector<std::uint8_t>> encode_demo_f1_packets(const demo_car::DemoStep& step);

}  // namespace varnell_core::games::f1::demo
