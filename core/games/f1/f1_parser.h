#pragma once

// F1 25 UDP telemetry (packet format 2025) into game frames. The game spreads one moment
// over several packet kinds; `parse_f1_packet` folds each accepted datagram into the
// source's `F1State` and builds a frame on every car-telemetry packet (and on any other
// accepted packet while the game is paused). Engine thread; the state is the caller's.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "games/f1/f1_state.h"
#include "games/game_frame.h"
#include "model/car_standing.h"

namespace varnell_core::games::f1 {

// The only entry: one datagram of any length and content. A datagram that is not an
// accepted F1 25 packet yields no frame and leaves the state as it was.
std::optional<GameFrame> parse_f1_packet(F1State& state, std::span<const std::uint8_t> datagram);

// The frame of the current state (258 values, snapshot, texts, standings); `session_time_s`
// is the header's session time (the frame time is it × 1000 ms, none when not finite).
GameFrame build_f1_frame(const F1State& state, float session_time_s);

// The standing of the first eligible slot at or after `slot` (seen in lap data, result
// status 2 or more, a position), with `slot` moved past it; none when no slot is left.
std::optional<model::CarStanding> next_f1_standing(const F1State& state, std::size_t& slot);

}  // namespace varnell_core::games::f1
