#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "games/acc_broadcast_state.h"
#include "games/game_frame.h"

// Assetto Corsa Competizione's broadcasting interface (UDP, 127.0.0.1:9000, protocol
// version 4): the registration datagram, and the merge of the client's state into each
// ACC frame so that live broadcast standings and weather win over the shared memory's.
namespace varnell_core::games {

inline constexpr std::uint16_t kAccBroadcastPort = 9000;
inline constexpr std::uint8_t kAccBroadcastProtocolVersion = 4;
inline constexpr std::int32_t kAccRealtimeIntervalMs = 250;

// The register-application datagram: type 1, version 4, the display name and connection
// password (UTF-8, each after its 16-bit byte length), the 250 ms update interval and an
// empty command password. 12 + name + password bytes. A text longer than 65535 bytes is
// cut to that length, which the field can hold.
std::vector<std::uint8_t> acc_register_request(std::string_view display_name,
                                               std::string_view connection_password);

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

}  // namespace varnell_core::games
