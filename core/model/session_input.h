#pragma once

// The per-frame game snapshot every parser writes beside the channel values and that live
// session tracking reads. Recordings store it under "input" with these field names, in
// this order.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "model/track_hint.h"

namespace varnell_core::model {

// (lap number, lap time in ms) as the game records its last completed lap.
using OfficialLap = std::pair<std::int32_t, double>;

// Parsers start from this default (flags false, numbers 0, options absent, tyre
// temperatures 0) and set what their game gives.
struct SessionInput {
  bool on_track = false;  // driving on track: not in menus, garage or replay
  bool paused = false;
  bool loading = false;
  std::int32_t lap_count = 0;            // the game's lap number, the first lap being 1
  std::int32_t total_laps = 0;           // race length; 0 unknown or not a lap race
  std::int32_t last_lap_ms = 0;          // last completed lap, ms; 0 or -1 when none
  std::optional<double> current_lap_ms;  // running lap time as the game reports it
  std::int32_t car_code = 0;             // the game's car identifier; 0 unknown
  float fuel_level = 0.0F;               // in the game's unit; 0 unknown
  float fuel_capacity = 0.0F;            // 0 unknown
  float speed = 0.0F;                    // m/s
  float rpm = 0.0F;
  std::uint8_t gear = 0;                         // 0 neutral (or reverse where the parser says so)
  std::uint8_t throttle = 0;                     // 0 to 255
  std::uint8_t brake = 0;                        // 0 to 255
  std::optional<std::array<float, 3>> position;  // world x, y, z, m
  std::array<float, 4> tyre_temp{};              // FL, FR, RL, RR, degC; non-finite: unknown
  std::optional<double> lap_fraction;            // progress along the lap, 0 to 1
  std::optional<double> game_delta_ms;           // the game's own live delta
  bool lap_invalid = false;                      // the game marks the current lap invalid
  std::optional<std::string> session_key;        // a change means a new session
  std::optional<std::uint64_t> timing_sample;    // counter of the game's timing updates
  std::optional<double> timing_age_ms;           // age of the game's timing data
  bool prefer_lap_fraction = false;  // lap detection follows lap_fraction, not lap_count
  std::optional<OfficialLap> official_last_lap;
  bool official_lap_identity_required = false;  // the official lap counts only for its number
  bool wheel_frame = false;                     // set only for Gran Turismo 7's snapshot
  std::optional<float> body_slip_deg;
  std::optional<TrackHint> track_hint;  // the game's own track identity

  friend bool operator==(const SessionInput&, const SessionInput&) = default;
};

}  // namespace varnell_core::model
