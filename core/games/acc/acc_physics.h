#pragma once

// The physics page fields that ACC, Assetto Corsa and AC EVO read alike (AC EVO's physics
// page has ACC's layout).

#include "games/packet_fields.h"
#include "model/session_input.h"

namespace varnell_core::games::acc {

// Pedals (4, 8), gear (16), rpm (20), steering (24), speed (28) and velocity (32..40).
void read_driving(const PacketFields& p, ValueWriter& out, model::SessionInput& in);

// Air and road temperature (288, 292) and the clutch (364).
void read_air_road_clutch(const PacketFields& p, ValueWriter& out);

// ACC's current maximum rpm (588, only 1..99,999) and water temperature (712).
void read_rpm_limit_water(const PacketFields& p, ValueWriter& out);

}  // namespace varnell_core::games::acc
