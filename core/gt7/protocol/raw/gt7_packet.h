#pragma once

// One decoded GT7 telemetry packet: every field in its wire type, values as the game sent
// them (no conversion, no validation). Copied by value.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "gt7/protocol/raw/packet_type.h"

namespace varnell_core::gt7::protocol::raw {

// Bytes 296-315, present in layouts B, ~ and C.
struct Gt7BlockB {
  float wheel_rotation = 0;          // steering wheel, rad
  float wheel_angular_velocity = 0;  // steering wheel, rad/s
  float sway = 0;
  float heave = 0;
  float surge = 0;

  bool operator==(const Gt7BlockB&) const = default;
};

// Bytes 316-339, present in layouts ~ and C.
struct Gt7BlockTilde {
  std::uint8_t throttle_filtered = 0;    // 0-255
  std::uint8_t brake_filtered = 0;       // 0-255
  std::array<float, 4> torque_vector{};  // FL FR RL RR
  float energy_recovery = 0;

  bool operator==(const Gt7BlockTilde&) const = default;
};

// Bytes 344-367, present in layout C.
struct Gt7BlockC {
  std::array<std::uint8_t, 4> surface{};   // character code per wheel FL FR RL RR ('T', 'C', ...)
  std::int32_t lap_time_ms = 0;            // current lap time
  float wheel_angle_fl = 0;                // rad
  float wheel_angle_fr = 0;                // rad
  float wheelbase = 0;                     // m
  std::array<std::uint8_t, 4> category{};  // car category text, NUL-padded

  bool operator==(const Gt7BlockC&) const = default;
};

struct Gt7Packet {
  std::array<float, 3> position{};  // m
  std::array<float, 3> velocity{};  // m/s
  std::array<float, 3> rotation{};  // pitch, yaw, roll as sent
  float orientation_north = 0;
  std::array<float, 3> angular_velocity{};  // rad/s
  float body_height = 0;                    // m
  float engine_rpm = 0;
  float fuel_level = 0;
  float fuel_capacity = 0;
  float speed = 0;                   // m/s
  float boost = 0;                   // bar, offset by +1
  float oil_pressure = 0;            // bar
  float water_temp = 0;              // °C
  float oil_temp = 0;                // °C
  std::array<float, 4> tyre_temp{};  // °C FL FR RL RR
  std::int32_t packet_id = 0;
  std::int16_t lap_count = 0;
  std::int16_t total_laps = 0;
  std::int32_t best_lap_ms = -1;  // -1 = none
  std::int32_t last_lap_ms = -1;  // -1 = none
  std::int32_t time_of_day_ms = 0;
  std::int16_t grid_position = -1;       // before the start; -1 after
  std::int16_t pre_race_car_count = -1;  // before the start; -1 after
  std::uint16_t rpm_alert_min = 0;
  std::uint16_t rpm_alert_max = 0;
  std::int16_t calc_max_speed_kmh = 0;
  std::uint16_t flags = 0;            // bit 0 on track, 1 paused, 2 loading, 3 in gear, ... 11 TCS
  std::uint8_t gear = 0;              // low nibble current gear, high nibble suggested gear
  std::uint8_t throttle = 0;          // 0-255
  std::uint8_t brake = 0;             // 0-255
  std::array<float, 3> road_plane{};  // road plane normal
  float road_plane_distance = 0;      // m
  std::array<float, 4> wheel_angular_velocity{};  // rad/s FL FR RL RR
  std::array<float, 4> tyre_radius{};             // m
  std::array<float, 4> suspension_height{};       // m
  float clutch_pedal = 0;                         // 0-1
  float clutch_engagement = 0;                    // 0-1
  float clutch_gearbox_rpm = 0;                   // rpm from clutch to gearbox
  float top_speed = 0;                            // transmission top-speed value
  std::array<float, 8> gear_ratios{};
  std::int32_t car_code = 0;

  std::optional<Gt7BlockB> b;
  std::optional<Gt7BlockTilde> tilde;
  std::optional<Gt7BlockC> c;
  PacketType type = PacketType::A;  // the layout it was decoded as (or is to be written as)

  // Field by field (a NaN field makes two packets unequal).
  bool operator==(const Gt7Packet&) const = default;
};

// Flag bits of `Gt7Packet::flags`.
namespace gt7_flag {
inline constexpr std::uint16_t kOnTrack = 1u << 0;
inline constexpr std::uint16_t kPaused = 1u << 1;
inline constexpr std::uint16_t kLoading = 1u << 2;
inline constexpr std::uint16_t kInGear = 1u << 3;
inline constexpr std::uint16_t kHasTurbo = 1u << 4;
inline constexpr std::uint16_t kRevLimit = 1u << 5;
inline constexpr std::uint16_t kTcsActive = 1u << 11;
}  // namespace gt7_flag

// The car category text of the C block: up to the first zero byte (at most 4 bytes), only
// the printable codes 33-126 kept. None without a C block, with a zero first byte, or when
// nothing is kept.
std::optional<std::string> packet_text(const Gt7Packet& packet);

}  // namespace varnell_core::gt7::protocol::raw
