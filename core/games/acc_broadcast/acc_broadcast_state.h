#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "games/finish_standings.h"

namespace varnell_core::games::acc_broadcast {

using SteadyTime = std::chrono::steady_clock::time_point;
using games::RaceFlag;

// The last realtime update of one car.
struct AccCarUpdate {
  std::uint16_t position = 0;  // 1 = leader, 0 = unknown
  std::uint16_t laps = 0;
  float spline_position = 0;  // 0..1 along the lap
  std::optional<std::int32_t> last_lap_ms;
  std::optional<std::int32_t> best_lap_ms;
  float world_x = 0;  // m
  float world_z = 0;  // m; the game's world y, the horizontal axis the standings call z
  std::uint16_t speed_kmh = 0;
  std::uint8_t in_pit = 0;  // nonzero: in the pit lane
  std::optional<SteadyTime> updated_at;
};

// One car of the entry list.
struct AccEntry {
  std::string driver_name;
  std::optional<std::string> team_name;
  std::int32_t race_number = 0;
};

// The state of the ACC broadcasting client: filled by its inbound message handler, read
// once per ACC frame by apply_acc_broadcast. Owned by the thread that polls the game.
struct AccBroadcastState {
  bool registered = false;  // the game accepted the registration
  std::optional<SteadyTime> last_message_at;
  std::optional<double> rain_level;            // %
  std::optional<double> track_wetness;         // %
  double track_length_m = 0;                   // 0 while unknown
  std::optional<std::uint16_t> focused_car;    // the player's car index
  RaceFlag race = RaceFlag::Unknown;           // the session kind
  std::map<std::uint16_t, AccCarUpdate> cars;  // by car index
  std::map<std::uint16_t, AccEntry> entries;   // by car index
};

}  // namespace varnell_core::games::acc_broadcast
