#pragma once

// What the F1 25 parser keeps between datagrams. The game spreads one moment over several
// packet kinds, so every field holds the latest value of the packet kind that carries it
// until that kind arrives again; a new session UID resets everything. One per F1 source
// (or demo), owned by the engine thread; no lock.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "session/records/lap_summary.h"

namespace varnell_core::games::f1 {

inline constexpr std::size_t kF1Cars = 22;  // car slots of every per-car block

// One car slot of the field, in car index order.
struct F1Car {
  std::optional<double> gap_to_leader_ms;
  std::optional<double> gap_ahead_ms;                  // to the car in front
  std::string driver_name;                             // empty until participants
  std::optional<std::string> compound;                 // absent when the compound text is empty
  std::optional<std::uint32_t> best_lap_ms;            // session history; absent when 0
  std::optional<std::pair<float, float>> position_xz;  // world x, z, m
  float lap_distance_m = 0;                            // NaN when not finite
  std::uint32_t last_lap_ms = 0;
  std::optional<std::uint8_t> team;         // absent when 255
  std::optional<std::uint8_t> race_number;  // absent when 0
  std::optional<std::uint8_t> tyre_age_laps;
  bool seen = false;  // set by every lap-data packet
  std::uint8_t position = 0;
  std::uint8_t lap_number = 0;
  std::uint8_t pit_status = 0;  // 0 none, 1 pitting, 2 in the pit area
  std::uint8_t pit_stops = 0;
  std::uint8_t result_status = 0;  // 2 active, 3 finished, 4+ retired / disqualified

  bool operator==(const F1Car&) const = default;  // field by field (NaN is unequal)
};

// The player's wear and damage, %.
struct F1Damage {
  std::array<double, 4> tyre_wear{};  // FL FR RL RR
  double front_wing_left = 0, front_wing_right = 0, rear_wing = 0, floor = 0, diffuser = 0,
         sidepod = 0, gearbox = 0, engine = 0;

  bool operator==(const F1Damage&) const = default;
};

// The player's motion-ex values.
struct F1MotionEx {
  std::array<double, 4> wheel_speed{};       // m/s FL FR RL RR
  std::array<double, 4> slip_ratio{};        // FL FR RL RR
  std::array<double, 3> angular_velocity{};  // rad/s x y z

  bool operator==(const F1MotionEx&) const = default;
};

// The stored car setup with its JSON text (written once, when a car-setups packet
// changes it, rather than on every frame).
struct F1Setup {
  std::vector<model::SetupItem> items;
  std::string json;  // `setup_items_json` of items; empty when writing failed

  bool operator==(const F1Setup&) const = default;
};

struct F1State {
  std::optional<double> session_time_left_s;
  std::optional<double> air_temperature_c;
  std::optional<double> rain_in_10_pct;
  std::optional<double> rain_in_30_pct;
  std::optional<double> track_temperature_c;
  std::optional<double> gap_ahead_ms;   // absent when the player leads
  std::optional<double> gap_leader_ms;  // absent when the player leads
  std::optional<double> gap_behind_ms;
  std::optional<F1Damage> damage;
  std::optional<F1MotionEx> motion_ex;
  std::string player_name;
  std::optional<F1Setup> setup;
  std::optional<std::string> player_compound;  // present = car status seen this session
  double fuel_in_tank = 0, fuel_capacity = 0, fuel_remaining_laps = 0, max_rpm = 0, ers_store_j = 0;
  bool pit_limiter = false, drs_allowed = false;
  std::uint8_t traction_control = 0, abs = 0, fuel_mix = 0, brake_bias = 0;
  std::int8_t fia_flag = -1;  // -1 unknown, 0 none, 1 green, 2 blue, 3 yellow, 4 red
  std::uint8_t ers_deploy_mode = 0;
  std::optional<std::array<float, 3>> player_position;  // world x, y, z, m
  std::optional<std::uint32_t> player_best_lap_ms;
  std::array<double, 4> brake_temp_c{};    // FL FR RL RR
  std::array<double, 4> tyre_surface_c{};  // FL FR RL RR
  std::array<double, 4> tyre_pressure_psi{};
  std::array<double, 4> surface{};  // catalogue surface codes (NaN = none), FL FR RL RR
  double speed_kmh = 0, throttle = 0, steering = 0, brake = 0, clutch = 0, rpm = 0,
         rev_lights_pct = 0;
  std::int8_t gear = 0, suggested_gear = 0;
  std::optional<bool> drs_open;        // present = car telemetry seen this session
  std::uint64_t player_car_index = 0;  // 0..21
  double velocity_x = 0, velocity_y = 0, velocity_z = 0;  // m/s
  double g_lateral = 0, g_longitudinal = 0, g_vertical = 0;
  double track_length_m = 0;  // 0 until known
  double lap_distance_m = 0;
  std::uint32_t last_lap_ms = 0, current_lap_ms = 0;
  std::optional<std::uint8_t> session_type;
  std::optional<std::int8_t> track_id;      // absent when negative
  std::optional<std::uint8_t> weather;      // absent when 6 or more
  std::optional<std::uint8_t> player_team;  // absent when 255
  bool paused = false, lap_invalid = false, lap_data_seen = false;
  std::uint8_t total_laps = 0, safety_car_status = 0, position = 0, lap_number = 0, pit_status = 0,
               driver_status = 0, result_status = 0, active_cars = 0;
  std::vector<F1Car> cars;  // kF1Cars slots once the first datagram is accepted
  std::uint64_t session_uid = 0;

  bool operator==(const F1State&) const = default;  // field by field (NaN is unequal)
};

}  // namespace varnell_core::games::f1
