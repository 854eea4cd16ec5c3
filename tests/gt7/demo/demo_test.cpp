#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>

#include "gt7/demo/demo_state.h"
#include "gt7/protocol/decrypt/packet_cipher.h"
#include "gt7/protocol/raw/byte_order.h"
#include "gt7/protocol/raw/packet_layout.h"

namespace varnell_core::gt7::demo {
namespace {

using gt7::protocol::raw::Gt7Packet;
using gt7::protocol::raw::PacketType;

TEST(DemoGenerator, Xorshift64Star) {
  std::uint64_t s = 0x9E3779B97F4A7C15ull;
  step_generator(s);
  EXPECT_EQ(s, 0x03F721DFFE39B342ull);
  EXPECT_EQ(uniform_of(s), 475497915171881.0 / 9007199254740992.0);
  step_generator(s);
  EXPECT_EQ(s, 0x5830920757D41153ull);
  EXPECT_EQ(uniform_of(0), 0.0);
  EXPECT_LT(uniform_of(~0ull), 1.0);
}

TEST(DemoTrack, CircuitGeometryAndSpeedPlan) {
  const DemoState st = build_demo_track(PacketType::C);
  ASSERT_EQ(st.points.size(), kDemoPoints);
  EXPECT_EQ(st.cumulative[0], 0);
  EXPECT_DOUBLE_EQ(st.length, st.cumulative.back() + st.segment.back());
  double sum = 0;
  for (double s : st.segment) sum += s;
  EXPECT_NEAR(st.length, sum, 1e-6);
  // A closed loop around radius 430 +- 220 m.
  EXPECT_GT(st.length, 2 * std::numbers::pi * 300);
  EXPECT_LT(st.length, 2 * std::numbers::pi * 600);
  // Point 0 lies at theta = 0: r = 430 + 120 sin 0.5 + 30 cos 1.
  EXPECT_NEAR(st.points[0][0], 430 + 120 * std::sin(0.5) + 30 * std::cos(1.0), 1e-9);
  EXPECT_NEAR(st.points[0][1], 3, 1e-12);

  for (std::size_t j = 0; j < kDemoPoints; ++j) {
    const std::size_t next = (j + 1) % kDemoPoints;
    const double v = st.target_speed[j], w = st.target_speed[next];
    ASSERT_GT(v, 0);
    ASSERT_LE(v, 80) << j;
    // Cornering limit, braking at 14 m/s² and the fading acceleration hold everywhere.
    ASSERT_LE(v * v * std::abs(st.curvature[j]), 20.601 + 1e-9) << j;
    ASSERT_LE(v * v, w * w + 28 * st.segment[j] + 1e-6) << j;
    ASSERT_LE(w * w, v * v + 16 * (1 - 0.7 * v / 80) * st.segment[j] + 1e-6) << j;
    ASSERT_NEAR(st.target_acceleration[j], (w * w - v * v) / (2 * st.segment[j]), 1e-9);
  }
}

TEST(DemoPhysics, FirstPacketCarriesTheStateAfterItsStep) {
  DemoState st = build_demo_track(PacketType::C);
  const Gt7Packet p = step_demo_physics(st);
  EXPECT_EQ(p.type, PacketType::C);
  EXPECT_EQ(p.packet_id, 1);
  EXPECT_EQ(st.packet_id, 2);
  EXPECT_EQ(p.lap_count, 1);
  EXPECT_EQ(p.best_lap_ms, -1);
  EXPECT_EQ(p.last_lap_ms, -1);
  // The car starts at the planned speed of point 0, so the gearbox has already shifted up
  // from first gear: the lowest gear below 7550 rpm.
  int gear = 1;
  while (gear <= 6 && demo_rpm(gear, p.speed) > 7550) ++gear;
  EXPECT_GT(gear, 1);
  EXPECT_EQ(p.gear, 0xF0 | gear);  // no suggested gear
  // The step burnt its fuel before the packet was built.
  EXPECT_LT(p.fuel_level, 100.0f);
  EXPECT_GT(p.fuel_level, 99.998f);
  EXPECT_EQ(p.time_of_day_ms, 50700016);
  EXPECT_GE(p.speed, 8.0f);
  EXPECT_EQ(p.c->lap_time_ms, 16);
  EXPECT_EQ(p.flags & 0x19, 0x19);
  EXPECT_EQ(p.total_laps, 10);
  EXPECT_EQ(p.car_code, 210);
  EXPECT_EQ(p.gear_ratios[7], 0.0f);
  EXPECT_EQ(gt7::protocol::raw::packet_text(p), "GR3");
}

TEST(DemoPhysics, SpeedStaysWithinItsLimitsOverALap) {
  DemoState st = build_demo_track(PacketType::A);
  double min_speed = 1e9, max_speed = 0;
  for (int i = 0; i < 5000; ++i) {
    const Gt7Packet p = step_demo_physics(st);
    min_speed = std::min(min_speed, static_cast<double>(p.speed));
    max_speed = std::max(max_speed, static_cast<double>(p.speed));
    ASSERT_FALSE(p.b);
    ASSERT_GE(p.gear & 0x0F, 1);
    ASSERT_LE(p.gear & 0x0F, 7);
  }
  EXPECT_GE(min_speed, 8.0);
  EXPECT_LE(max_speed, 80 * 1.015 * 1.02);
  EXPECT_GT(max_speed, 60);  // the straights are used
}

TEST(DemoPhysics, FirstLapAndTheTenLapCycle) {
  DemoState st = build_demo_track(PacketType::C);
  std::int64_t steps_in_lap = 0;
  double timer = 0;  // ms, accumulated as the demo does
  std::int32_t best = -1;
  std::vector<std::int32_t> laps;
  while (laps.size() < 10) {
    const std::int16_t count_before = st.lap_count;
    const Gt7Packet p = step_demo_physics(st);
    ++steps_in_lap;
    timer += 1000.0 / 60;
    if (p.lap_count == count_before) {
      ASSERT_EQ(p.c->lap_time_ms, static_cast<std::int32_t>(timer));
      continue;
    }
    // The step that completes a lap.
    const auto expected = static_cast<std::int32_t>(std::lround(timer));
    EXPECT_NEAR(expected, steps_in_lap * 1000.0 / 60, 1);
    laps.push_back(expected);
    EXPECT_EQ(p.c->lap_time_ms, 0);
    EXPECT_EQ(st.point_index, 0u);
    EXPECT_LT(st.distance, 100);
    EXPECT_GE(st.pace, 0.985);
    EXPECT_LE(st.pace, 1.015);
    if (laps.size() < 10) {
      EXPECT_EQ(p.lap_count, static_cast<std::int16_t>(laps.size() + 1));
      EXPECT_EQ(p.last_lap_ms, expected);
      best = best < 0 ? expected : std::min(best, expected);
      EXPECT_EQ(p.best_lap_ms, best);
    } else {
      // The tenth lap starts a new cycle: count 1, fuel refilled, lap records cleared.
      EXPECT_EQ(p.lap_count, 1);
      EXPECT_EQ(p.last_lap_ms, -1);
      EXPECT_EQ(p.best_lap_ms, -1);
      EXPECT_GT(p.fuel_level, 99.99f);
    }
    steps_in_lap = 0;
    timer = 0;
  }
  // About 3.1 km at 25-80 m/s: between 35 s and 2 min, and the laps differ only by the
  // pace factor (within 3 %).
  EXPECT_GT(laps[0], 35000);
  EXPECT_LT(laps[0], 120000);
  for (std::int32_t lap : laps) EXPECT_NEAR(lap, laps[0], laps[0] * 0.04);
}

TEST(DemoPhysics, SurfacesOfLayoutC) {
  DemoState st = build_demo_track(PacketType::C);
  std::set<std::uint8_t> seen;
  for (int i = 0; i < 4000; ++i) {
    const Gt7Packet p = step_demo_physics(st);
    for (std::uint8_t s : p.c->surface) seen.insert(s);
    // The far side is never on a kerb, the near side never on grass.
    const bool left_near = st.curvature[st.point_index] > 0;
    const std::uint8_t near = left_near ? p.c->surface[0] : p.c->surface[1];
    const std::uint8_t far = left_near ? p.c->surface[1] : p.c->surface[0];
    ASSERT_NE(near, 'G');
    ASSERT_NE(far, 'C');
  }
  // Only tarmac, kerb and grass codes; tarmac and kerbs on every lap.
  for (std::uint8_t s : seen) EXPECT_TRUE(s == 'T' || s == 'C' || s == 'G') << s;
  EXPECT_TRUE(seen.count('T'));
  EXPECT_TRUE(seen.count('C'));
}

TEST(DemoPacket, EncipheredWithTheSeedInClearAndDecipheredAsBuilt) {
  for (PacketType type : gt7::protocol::raw::kPacketTypes) {
    SCOPED_TRACE(gt7::protocol::raw::packet_type_text(type));
    DemoState st = build_demo_track(type);
    DemoState twin = st;
    const std::vector<std::uint8_t> datagram = next_demo_packet(st);
    ASSERT_EQ(datagram.size(), gt7::protocol::raw::packet_size(type));

    const std::uint32_t seed = gt7::protocol::raw::load_le<std::uint32_t>(
        datagram.data() + gt7::protocol::raw::kNonceSeedOffset);
    const Gt7Packet packet = step_demo_physics(twin);
    EXPECT_EQ(gt7::protocol::decrypt::encrypt_packet(gt7::protocol::raw::encode_demo_packet(packet),
                                                     type, seed),
              datagram);
    // The seed is the generator's next draw after the step.
    EXPECT_EQ(seed, static_cast<std::uint32_t>(std::floor(next_uniform(twin) * 4294967295.0)));

    auto deciphered = gt7::protocol::decrypt::decrypt_packet(datagram);
    ASSERT_TRUE(deciphered);
    EXPECT_EQ(deciphered->type, type);
    EXPECT_TRUE(deciphered->exact_size);
    EXPECT_EQ(gt7::protocol::raw::load_le<std::uint32_t>(deciphered->bytes().data()),
              gt7::protocol::raw::kGt7Magic);
    auto decoded = gt7::protocol::raw::packet_layout(type).decode(deciphered->bytes());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, packet);
  }
}

TEST(DemoGearbox, RpmFormula) {
  EXPECT_NEAR(demo_rpm(1, 8), 3.2 * (8 / 0.335) * 3.9 * 60 / (2 * std::numbers::pi), 1e-9);
  EXPECT_NEAR(demo_rpm(7, 80), 0.86 * (80 / 0.335) * 3.9 * 60 / (2 * std::numbers::pi), 1e-9);
}

}  // namespace
}  // namespace varnell_core::gt7::demo
