#pragma once

// The Forza Horizon lap rule over one 324-byte datagram (see ForzaLapState). Internal to
// the Forza parser.

#include <cstdint>
#include <optional>

#include "games/forza/forza_packet.h"

namespace varnell_core::games::forza {

// What the rule reads of one Horizon datagram; NaN where a float is not finite.
struct HorizonSample {
  bool race_on = false;          // race on is 1
  std::uint8_t position = 0;     // race position, 0 none
  std::uint16_t lap_number = 0;  // 0 on the first lap
  double best_lap_s = 0;
  double last_lap_s = 0;
  double current_lap_s = 0;
  double race_time_s = 0;
  double speed = 0;  // m/s
  double timestamp_ms = 0;
};

struct HorizonLap {
  bool free_roam = false;                   // `flags.onTrack` is written as 0
  std::optional<std::int32_t> lap_count;    // replaces the packet's lap count
  std::optional<std::int32_t> last_lap_ms;  // replaces the packet's last lap
  std::optional<double> current_lap_ms;     // the snapshot's running lap time, ms
};

// round(value) within the signed 32-bit range; NaN gives 0.
std::int32_t rounded_i32(double value);

HorizonLap apply_horizon_lap_rule(ForzaLapState& state, const HorizonSample& sample);

}  // namespace varnell_core::games::forza
