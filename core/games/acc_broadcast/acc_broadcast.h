#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "games/acc_broadcast/acc_broadcast_state.h"
#include "games/game_frame.h"

// The merge of the broadcasting client's state into each ACC frame, so that live broadcast
// standings and weather win over the shared memory's.
namespace varnell_core::games::acc_broadcast {

using games::CarStanding;

// Walks the fresh car updates (less than 5 s old at `now`) in car-index order.
struct AccStandingsCursor {
  const AccBroadcastState* state = nullptr;
  std::map<std::uint16_t, AccCarUpdate>::const_iterator at;
  std::optional<double> leader_progress;  // laps + spline position of the car in position 1
  SteadyTime now;
};
AccStandingsCursor acc_car_standings(const AccBroadcastState& state, SteadyTime now);
// The next car's standing, or none at the end.
std::optional<CarStanding> next_acc_car_standing(AccStandingsCursor& cursor);

// The broadcast standings, completed by finish_standings; none when the state holds no
// car update at all (an empty list when every update is stale).
std::optional<std::vector<CarStanding>> acc_broadcast_standings(const AccBroadcastState& state,
                                                                SteadyTime now);

// Appends "acc.broadcasting" ("on" while registered and heard from within 5 s, else
// "off"); while on, replaces the frame's standings, race.carCount and the weather.
void apply_acc_broadcast(const AccBroadcastState& state, GameFrame& frame, SteadyTime now);
inline void apply_acc_broadcast(const AccBroadcastState& state, GameFrame& frame) {
  apply_acc_broadcast(state, frame, std::chrono::steady_clock::now());
}

}  // namespace varnell_core::games::acc_broadcast
