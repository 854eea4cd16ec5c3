#pragma once

// The handler of each F1 25 packet kind: copies the fields it reads into the state and
// nothing else. Every read is bounds-checked; a field past the datagram's end is absent.

#include "games/f1/f1_state.h"
#include "games/f1/f1_wire.h"

namespace varnell_core::games::f1 {

void handle_motion(F1State& state, const F1Reader& packet);
void handle_session(F1State& state, const F1Reader& packet);
void handle_lap_data(F1State& state, const F1Reader& packet);
void handle_participants(F1State& state, const F1Reader& packet);
void handle_car_setups(F1State& state, const F1Reader& packet);
void handle_car_telemetry(F1State& state, const F1Reader& packet);
void handle_car_status(F1State& state, const F1Reader& packet);
void handle_car_damage(F1State& state, const F1Reader& packet);
void handle_session_history(F1State& state, const F1Reader& packet);
void handle_motion_ex(F1State& state, const F1Reader& packet);

}  // namespace varnell_core::games::f1
