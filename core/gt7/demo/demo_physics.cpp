/*
 * Advances one simulated car by 1/60 s per call and turns the result into a telemetry packet,
 * which is then encoded and enciphered. The car follows the precomputed track tables: speed comes
 * from the target at its current point, and pedals, gear, revs, tyres and fuel are then worked out
 * to match that speed. Everything lives in the DemoState passed in, including the random
 * generator, so the same starting state gives the same packets as long as the order and number of
 * random draws stay unchanged.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "gt7/demo/demo_state.h"
#include "gt7/protocol/decrypt/packet_cipher.h"
#include "gt7/protocol/raw/packet_layout.h"

namespace varnell_core::gt7::demo {

namespace {

using gt7::protocol::raw::Gt7Packet;
using gt7::protocol::raw::PacketType;

constexpr double kLapMs = 1000.0 / 60.0;  // ms per step
// The two limits must stay far apart, or the shift loops would undo each other. The widest step,
// first to second, lands at 7550 * 2.35 / 3.20 = about 5544 rpm, well above the downshift limit.
constexpr double kShiftUpRpm = 7550;
constexpr double kShiftDownRpm = 3800;

float f32(double value) { return static_cast<float>(value); }

// Clamping comes first because a value outside 0-1 would not fit the byte; 0.5 becomes 127.5 and
// rounds to 128.
std::uint8_t pedal_byte(double value) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
}

// The surface code of each wheel FL FR RL RR for the car's place on the lap.
std::array<std::uint8_t, 4> surfaces(double distance, double curvature) {
  const long d = static_cast<long>(std::floor(distance));
  // Integer division cuts the lap into 40 m sections and every third one can have a kerb: 0-39 m
  // does, 40-119 m does not, 120-159 m does again. The bend must also be tighter than about 83 m
  // radius.
  const bool kerb = std::abs(curvature) > 0.012 && (d / 40) % 3 == 0;
  const bool grass = std::abs(curvature) > 0.016 && (d / 90) % 7 == 0;
  const std::uint8_t near = kerb ? 'C' : 'T';
  const std::uint8_t far = grass ? 'G' : 'T';
  if (curvature > 0) return {near, far, near, far};  // left wheels on the inside
  return {far, near, far, near};
}

}  // namespace

// Wheel rad/s times both ratios, converted to rpm: first gear at 8 m/s gives about 2846. The gear
// is used as an unchecked index, so 0 would read outside the table.
double demo_rpm(int gear, double speed) {
  return kDemoGearRatios[static_cast<std::size_t>(gear - 1)] * (speed / kDemoTyreRadius) *
         kDemoFinalDrive * 60 / (2 * std::numbers::pi);
}

// Each of the three steps is reversible, so a nonzero state never becomes 0, while a zero state
// would stay 0 for good.
void step_generator(std::uint64_t& s) {
  s ^= s >> 12;
  s ^= s << 25;
  s ^= s >> 27;
}

// Keeps the top 53 bits of the product, as many as a double holds exactly, so the result cannot
// round up to 1.
double uniform_of(std::uint64_t s) {
  return static_cast<double>((s * 0x2545F4914F6CDD1Dull) >> 11) / 9007199254740992.0;  // 2^53
}

double next_uniform(DemoState& st) {
  step_generator(st.generator);
  return uniform_of(st.generator);
}

Gt7Packet step_demo_physics(DemoState& st) {
  const std::size_t n = st.points.size();
  st.time += kDemoStep;

  // The point the car is at: forward from the previous one.
  std::size_t index = st.point_index;
  // Distance only falls behind the stored point if it was moved back from outside the normal lap
  // wrap; the forward scan then resumes from point 0 on the next step.
  if (st.distance < st.cumulative[index]) {
    index = 0;
  } else {
    while (index + 1 < n && st.cumulative[index + 1] <= st.distance) ++index;
  }
  st.point_index = index;

  // The two sines stay within 2 % of 1 together, and the 8 m/s floor below keeps the car moving
  // whatever the target.
  const double wobble = 1 + 0.012 * std::sin(0.9 * st.time) + 0.008 * std::sin(2.3 * st.time);
  st.speed = std::max(8.0, st.target_speed[index] * st.pace * wobble);
  st.distance += st.speed / 60;
  st.lap_timer_ms += kLapMs;

  bool lap_completed = false;
  if (st.distance >= st.length) {
    lap_completed = true;
    // The overshoot past the line is kept, so the new lap starts a little beyond point 0. The
    // index must go to 0 as well, because the table lookups below use it.
    st.distance -= st.length;
    st.point_index = index = 0;
    st.last_lap_ms = static_cast<std::int32_t>(std::lround(st.lap_timer_ms));
    if (st.best_lap_ms < 0 || st.last_lap_ms < st.best_lap_ms) st.best_lap_ms = st.last_lap_ms;
    st.lap_timer_ms = 0;
    st.lap_count = st.lap_count < 10 ? static_cast<std::int16_t>(st.lap_count + 1) : 1;
    // Finishing lap 10 also clears the last and best times stored just above, so the new cycle
    // starts with no lap times.
    if (st.lap_count == 1) {  // a new cycle of ten laps
      st.fuel = 100;
      st.last_lap_ms = st.best_lap_ms = -1;
    }
    // This extra draw happens only when a lap ends and gives a pace of 0.985 to 1.015 for the
    // whole next lap.
    st.pace = 0.985 + 0.03 * next_uniform(st);
  }
  const std::int32_t lap_time_ms =
      lap_completed ? 0 : static_cast<std::int32_t>(std::trunc(st.lap_timer_ms));

  const double noise = (next_uniform(st) - 0.5) * 0.04;
  const double curvature = st.curvature[index];
  // Lateral acceleration in g, signed like the curvature: positive means the left wheels are on
  // the inside.
  const double g = st.speed * st.speed * curvature / 9.81;

  const double accel = st.target_acceleration[index];
  double throttle = 0, brake = 0;
  // Planned acceleration picks one of three bands: drive, hold or brake. Before noise, 4 m/s²
  // gives 0.55 + 0.25 = 0.80 throttle and -7 m/s² gives 0.1 + 0.5 = 0.60 brake.
  if (accel > 0.3) {
    throttle = std::clamp(0.55 + accel / 16 + noise, 0.0, 1.0);
  } else if (accel > -1) {
    throttle = std::clamp(0.35 + 0.1 * std::abs(g) + noise, 0.0, 1.0);
  } else {
    brake = std::clamp(0.1 - accel / 14 + noise, 0.0, 1.0);
  }
  // At the 80 m/s cap the plan is flat, which the hold band would turn into part throttle; this
  // makes it full.
  if (st.speed > 77.6) throttle = 1;

  while (st.gear <= 6 && demo_rpm(st.gear, st.speed) > kShiftUpRpm) ++st.gear;
  while (st.gear >= 2 && demo_rpm(st.gear, st.speed) < kShiftDownRpm) --st.gear;

  // Separate declarators are evaluated left to right, which fixes which draw each value gets;
  // function arguments would give no such guarantee.
  const double u1 = next_uniform(st), u2 = next_uniform(st), u3 = next_uniform(st),
               u4 = next_uniform(st), u5 = next_uniform(st);
  const double rpm = std::max(1100.0, demo_rpm(st.gear, st.speed) + (u1 - 0.5) * 30);
  const double wheel = st.speed / kDemoTyreRadius;  // rad/s of a rolling wheel
  const double spin = throttle > 0.7 ? throttle * (st.gear <= 3 ? 0.04 : 0.01) : throttle * 0.01;
  // Braking slows the front wheels by up to 5 %, and drive spins the rear ones faster than the
  // road speed.
  const std::array<double, 4> wheel_speed = {
      wheel * (1 - 0.05 * brake + (u2 - 0.5) * 0.002),
      wheel * (1 - 0.05 * brake + (u3 - 0.5) * 0.002),
      wheel * (1 + spin + (u4 - 0.5) * 0.002),
      wheel * (1 + spin + (u5 - 0.5) * 0.002),
  };

  const double front = 68 + 14 * std::abs(g) + 18 * brake;
  const double rear = 66 + 10 * std::abs(g) + 12 * throttle;
  const std::array<double, 4> target = {front + (g < 0 ? 6 : 0), front + (g > 0 ? 6 : 0),
                                        rear + (g < 0 ? 5 : 0), rear + (g > 0 ? 5 : 0)};
  // Each step closes 0.4 % of the gap to the target, a time constant of about 250 steps or 4 s.
  for (std::size_t w = 0; w < 4; ++w) st.tyre_temp[w] += 0.004 * (target[w] - st.tyre_temp[w]);

  st.fuel = std::max(0.0, st.fuel - (0.02 + 0.05 * throttle) / 60);
  st.time_of_day_ms += kLapMs;
  // Ids rise by one per packet, which Gt7Pipeline::process reads as 1/60 s; a repeated id would be
  // dropped there.
  const std::int32_t packet_id = st.packet_id++;

  const double ride = 0.002 * std::sin(17 * st.time) + 0.0015 * std::sin(6.1 * st.time);
  // Steering angle of a car with a 2.6 m wheelbase on this curvature, the same length sent in
  // block C.
  const double steer = std::atan(2.6 * curvature);
  const double heading = st.heading[index];
  const auto& point = st.points[index];

  Gt7Packet p;
  p.type = st.layout;
  p.position = {f32(point[0]), f32(point[1]), f32(point[2])};
  p.velocity = {f32(std::cos(heading) * st.speed), 0, f32(std::sin(heading) * st.speed)};
  p.rotation = {0, f32(heading / std::numbers::pi), 0};
  p.orientation_north = f32(0.5 + 0.5 * std::cos(heading / 2));
  p.angular_velocity = {0, f32(curvature * st.speed), 0};
  p.body_height = f32(0.09 + ride);
  p.engine_rpm = f32(rpm);
  p.fuel_level = f32(st.fuel);
  p.fuel_capacity = 100;
  p.speed = f32(st.speed);
  // Carries the +1 offset that fill_frame_from_gt7 subtracts: 2.35 here is read as 1.35 bar.
  p.boost = f32(1 + 1.35 * throttle * std::min(rpm / 4500, 1.0));
  p.oil_pressure = f32(2 + 4 * rpm / 7800);
  p.water_temp = 85;
  p.oil_temp = 110;
  for (std::size_t w = 0; w < 4; ++w) p.tyre_temp[w] = f32(st.tyre_temp[w]);
  p.packet_id = packet_id;
  p.lap_count = st.lap_count;
  p.total_laps = 10;
  p.best_lap_ms = st.best_lap_ms;
  p.last_lap_ms = st.last_lap_ms;
  p.time_of_day_ms = static_cast<std::int32_t>(st.time_of_day_ms);
  p.grid_position = -1;
  p.pre_race_car_count = -1;
  p.rpm_alert_min = 6800;
  p.rpm_alert_max = 7800;
  p.calc_max_speed_kmh = 291;
  p.flags = 0x19;  // on track, in gear, has turbo
  // Gears 1-6 shift up at 7550 rpm, so only seventh can get here, from about 80 m/s.
  if (rpm > 7650) p.flags |= gt7::protocol::raw::gt7_flag::kRevLimit;
  // Needs more than 0.75 throttle in gears 1-3; higher gears reach a spin of 0.01 at most.
  if (spin > 0.03) p.flags |= gt7::protocol::raw::gt7_flag::kTcsActive;
  p.gear = static_cast<std::uint8_t>(st.gear | 0xF0);  // no suggested gear
  p.throttle = pedal_byte(throttle);
  p.brake = pedal_byte(brake);
  p.road_plane = {0, 1, 0};
  p.road_plane_distance = 0;
  for (std::size_t w = 0; w < 4; ++w) {
    p.wheel_angular_velocity[w] = f32(wheel_speed[w]);
    p.tyre_radius[w] = f32(kDemoTyreRadius);
  }
  p.suspension_height = {f32(0.075 - 0.006 * g + 0.008 * brake + ride),
                         f32(0.075 + 0.006 * g + 0.008 * brake + ride),
                         f32(0.08 - 0.005 * g - 0.004 * throttle + ride),
                         f32(0.08 + 0.005 * g - 0.004 * throttle + ride)};
  p.clutch_pedal = 0;
  p.clutch_engagement = 1;
  p.clutch_gearbox_rpm = f32(rpm);
  p.top_speed = 0.86f;
  for (std::size_t i = 0; i < kDemoGearRatios.size(); ++i)
    p.gear_ratios[i] = f32(kDemoGearRatios[i]);
  p.car_code = 210;

  // Blocks add up in index order, so a later layout also carries the blocks of the earlier ones.
  const std::size_t layout = gt7::protocol::raw::packet_type_index(st.layout);
  if (layout >= gt7::protocol::raw::packet_type_index(PacketType::B))
    p.b = gt7::protocol::raw::Gt7BlockB{f32(std::clamp(14 * steer, -3.0, 3.0)), 0, f32(g),
                                        f32(20 * ride), 0};
  // Copies the pedal bytes, so it must come after they are set above.
  if (layout >= gt7::protocol::raw::packet_type_index(PacketType::Tilde))
    p.tilde = gt7::protocol::raw::Gt7BlockTilde{p.throttle, p.brake, {0, 0, 0, 0}, 0};
  if (layout >= gt7::protocol::raw::packet_type_index(PacketType::C)) {
    p.c = gt7::protocol::raw::Gt7BlockC{surfaces(st.distance, curvature),
                                        lap_time_ms,
                                        f32(steer),
                                        f32(0.95 * steer),
                                        2.6f,
                                        {'G', 'R', '3', 0}};
  }
  return p;
}

std::vector<std::uint8_t> next_demo_packet(DemoState& st) {
  const Gt7Packet packet = step_demo_physics(st);
  const double u = next_uniform(st);
  // The clamp keeps the value within 32 bits for the cast; a draw of 0.5 gives seed 2147483647.
  const double scaled = std::clamp(std::floor(u * 4294967295.0), 0.0, 4294967295.0);
  const auto seed = static_cast<std::uint32_t>(scaled);
  return gt7::protocol::decrypt::encrypt_packet(gt7::protocol::raw::encode_demo_packet(packet),
                                                st.layout, seed);
}

}  // namespace varnell_core::gt7::demo
