/*
 * Builds one packet in memory with fixed values, so a test can encode it, read it back and compare
 * field by field. The common fields are the same for every type; the type decides only which of
 * the optional blocks are filled as well.
 */
#pragma once

// A GT7 packet with a distinct, exactly representable value in every field, for tests of
// the packet layouts, the cipher and the frame fill. Header-only: include it from test
// programs that link the protocol modules.

#include <cstdint>

#include "gt7/protocol/raw/gt7_packet.h"

namespace varnell_test {

inline varnell_core::gt7::protocol::raw::Gt7Packet gt7_sample_packet(
    varnell_core::gt7::protocol::raw::PacketType type) {
  using namespace varnell_core::gt7::protocol::raw;
  Gt7Packet p;
  p.type = type;
  p.position = {-120.5f, 3.25f, 840.75f};
  p.velocity = {30.5f, -0.25f, -12.0f};
  p.rotation = {0.125f, -0.5f, 0.0625f};
  p.orientation_north = 0.75f;
  p.angular_velocity = {0.01f, 0.5f, -0.02f};
  p.body_height = 0.0875f;
  p.engine_rpm = 6500.0f;
  p.fuel_level = 42.5f;
  p.fuel_capacity = 100.0f;
  p.speed = 55.5f;
  p.boost = 1.75f;
  p.oil_pressure = 4.5f;
  p.water_temp = 88.0f;
  p.oil_temp = 105.0f;
  p.tyre_temp = {71.0f, 72.0f, 69.5f, 70.5f};
  p.packet_id = 123456;
  p.lap_count = 3;
  p.total_laps = 12;
  p.best_lap_ms = 91234;
  p.last_lap_ms = 92345;
  p.time_of_day_ms = 50700000;
  p.grid_position = -1;
  p.pre_race_car_count = -1;
  p.rpm_alert_min = 6800;
  p.rpm_alert_max = 7800;
  p.calc_max_speed_kmh = 291;
  // Bits 0, 3, 4 and 11 are set, so both bytes of the field carry something.
  p.flags = 0x0819;
  // The two nibbles differ, 3 high and 4 low, so a reader that swaps them gets another number.
  p.gear = 0x34;
  p.throttle = 204;
  p.brake = 51;
  p.road_plane = {0.0f, 1.0f, 0.0f};
  p.road_plane_distance = 0.5f;
  p.wheel_angular_velocity = {160.0f, 161.0f, -162.0f, 163.0f};
  p.tyre_radius = {0.33f, 0.33f, 0.34f, 0.34f};
  p.suspension_height = {0.07f, 0.071f, 0.08f, 0.081f};
  p.clutch_pedal = 0.25f;
  p.clutch_engagement = 0.5f;
  p.clutch_gearbox_rpm = 6400.0f;
  p.top_speed = 0.86f;
  p.gear_ratios = {3.2f, 2.35f, 1.82f, 1.46f, 1.21f, 1.02f, 0.86f, 0.0f};
  p.car_code = 3291;
  // Blocks add up by index: a type gets each block whose own type has an index no higher than its
  // own, and the others stay unset.
  const auto index = packet_type_index(type);
  if (index >= packet_type_index(PacketType::B))
    p.b = Gt7BlockB{0.5f, -1.25f, 0.75f, 0.125f, -0.5f};
  if (index >= packet_type_index(PacketType::Tilde))
    p.tilde = Gt7BlockTilde{200, 10, {1.5f, -1.5f, 2.5f, -2.5f}, 0.375f};
  if (index >= packet_type_index(PacketType::C))
    p.c = Gt7BlockC{{'T', 'C', 'G', 's'}, 45678, 0.125f, 0.1f, 2.6f, {'G', 'R', '3', 0}};
  return p;
}

}  // namespace varnell_test
