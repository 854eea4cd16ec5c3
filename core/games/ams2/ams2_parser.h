#pragma once

// Automobilista 2 UDP (Project CARS 2 layout) into game frames. `parse_ams2_packet` folds each
// accepted datagram into the source's `Ams2ParserState`; only a telemetry packet that is not
// a duplicate gives a frame, which combines the packet with the state (standings, laps,
// names, weather). Engine thread; the state is the caller's.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "games/ams2/ams2_state.h"
#include "games/game_frame.h"
#include "model/car_standing.h"

namespace varnell_core::games::ams2 {

// The only entry: one datagram of any length and content, with the milliseconds since the
// state's first datagram. A datagram that is not accepted leaves the state as it was.
std::optional<GameFrame> parse_ams2_packet(Ams2ParserState& state,
                                           std::span<const std::uint8_t> datagram,
                                           double elapsed_ms);

// A new game session: the counter goes up by one (so the session key changes) and what
// belonged to the old session (participants, timings, lap changes, lookups, the
// participants-changed timestamp) is forgotten.
void reset_ams2_session(Ams2ParserState& state);

// Forgets the driver, vehicle, lap-time and statistics lookups and the player's fastest lap.
void clear_ams2_lookups(Ams2ParserState& state);

// After timings and vehicle names: a different vehicle name for the local participant
// starts a new session; the name is kept as the player's vehicle.
void check_ams2_player_vehicle(Ams2ParserState& state);

// The 32 records of a timings packet in record order; a record or field past the datagram's
// end reads as 0 (participant index -1, lap time absent).
std::vector<Ams2Participant> read_ams2_timing_records(std::span<const std::uint8_t> datagram);

// The standing of the next counted participant (race position above 0, active) at or after
// list position `position`, which moves past it; `viewed` is the telemetry packet's viewed
// participant (a list position, negative for none). None when no participant is left.
std::optional<model::CarStanding> next_ams2_standing(const Ams2ParserState& state, int viewed,
                                                     std::size_t& position);

// The frame of one accepted telemetry datagram with the current state.
GameFrame build_ams2_frame(const Ams2ParserState& state, std::span<const std::uint8_t> datagram);

}  // namespace varnell_core::games::ams2
