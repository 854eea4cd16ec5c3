#pragma once

// The GT7 demo source: a synthetic car lapping a fixed synthetic circuit at 60 steps per
// second. Each step becomes a complete enciphered GT7 datagram, so that demo packets take
// exactly the live path. Used only on the engine thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "gt7/protocol/raw/gt7_packet.h"
#include "gt7/protocol/raw/packet_type.h"

namespace varnell_core::gt7::demo {

inline constexpr std::size_t kDemoPoints = 3000;
inline constexpr double kDemoStep = 1.0 / 60.0;  // s per physics step and packet

// Demo gearbox: ratios of gears 1-7 (the eighth slot empty), final drive, tyre radius in m.
inline constexpr std::array<double, 8> kDemoGearRatios = {3.20, 2.35, 1.82, 1.46,
                                                          1.21, 1.02, 0.86, 0.0};
inline constexpr double kDemoFinalDrive = 3.9;
inline constexpr double kDemoTyreRadius = 0.335;

// Engine speed in `gear` (1-7) at `speed` m/s.
double demo_rpm(int gear, double speed);

struct DemoState {
  // The circuit, kDemoPoints entries per array, index = point.
  std::vector<std::array<double, 3>> points;  // x, y (altitude), z in m
  std::vector<double> segment;                // horizontal length to the next point, m
  std::vector<double> cumulative;             // horizontal distance from point 0, m
  std::vector<double> heading;                // atan2(dz, dx) to the next point, rad
  std::vector<double> curvature;              // smoothed, signed, rad/m
  std::vector<double> target_speed;           // m/s
  std::vector<double> target_acceleration;    // to the next point, m/s²
  double length = 0;                          // lap length, m
  gt7::protocol::raw::PacketType layout = gt7::protocol::raw::PacketType::C;

  // The car.
  double distance = 0;  // along the lap, m
  std::size_t point_index = 0;
  double speed = 0;         // m/s
  double time = 0;          // simulation time, s
  double lap_timer_ms = 0;  // ms into the current lap
  std::int32_t last_lap_ms = -1;
  std::int32_t best_lap_ms = -1;
  std::int16_t lap_count = 1;
  double fuel = 100;                                   // L
  std::array<double, 4> tyre_temp = {62, 62, 60, 60};  // °C FL FR RL RR
  int gear = 1;
  double pace = 1;
  std::uint64_t generator = 0x9E3779B97F4A7C15ull;  // xorshift64* state, never 0
  double time_of_day_ms = 50'700'000;               // 14:05
  std::int32_t packet_id = 1;
};

// A new state with the circuit computed and the car at its initial values.
DemoState build_demo_track(gt7::protocol::raw::PacketType layout);

// xorshift64*: one step of the state, and the uniform value in [0, 1) of a state.
void step_generator(std::uint64_t& state);
double uniform_of(std::uint64_t state);
// Steps the state's generator and returns the uniform value of the new state.
double next_uniform(DemoState& state);

// Advances the car by 1/60 s; the packet carries the blocks of the state's layout.
gt7::protocol::raw::Gt7Packet step_demo_physics(DemoState& state);

// One enciphered datagram of the state's layout (nonce seed drawn from the generator).
std::vector<std::uint8_t> next_demo_packet(DemoState& state);

}  // namespace varnell_core::gt7::demo
