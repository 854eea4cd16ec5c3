/*
 * Checks how a decoded packet becomes the flat array of channel values: which positions the fill
 * writes, in which units, and when a value counts as absent, which is stored as NaN. Most tests
 * take the sample packet, change one field, fill an array that starts out absent and read a
 * channel back by its id. Two tests fill an array with other contents instead, because only there
 * can a position that was skipped be told from one that was written as NaN.
 */
#include "gt7/pipeline/gt7_fill.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "normalized/channel_ids.h"
#include "normalized/frame.h"
#include "support/gt7_sample_packet.h"

namespace varnell_core::gt7::pipeline {
namespace {

using normalized::absent_values;
using normalized::channel_index;
using normalized::find_channel;
using normalized::kChannelCount;
using normalized::Values;
using protocol::raw::Gt7Packet;
using protocol::raw::PacketType;
using varnell_test::gt7_sample_packet;

// Starts from an all-absent array, so a channel the fill skips reads as NaN, just like one it
// writes as absent. A test that has to tell the two apart must bring its own array.
Values filled(const Gt7Packet& packet) {
  Values v = absent_values();
  fill_frame_from_gt7(packet, v);
  return v;
}

// The lookup result is dereferenced unchecked, so the id must name an existing channel.
double at(const Values& v, std::string_view id) { return v[*find_channel(id)]; }

// Both fills go into the same array with no clearing between them. Layout C first puts numbers
// into 88 to 107, so the NaNs found afterwards can only come from the layout A fill itself, not
// from the initial state.
TEST(FillFrameFromGt7, LayoutAAfterLayoutCLeavesEveryLaterBlockAbsent) {
  Values v = absent_values();
  fill_frame_from_gt7(gt7_sample_packet(PacketType::C), v);
  for (std::size_t i = 88; i <= 107; ++i) ASSERT_FALSE(std::isnan(v[i])) << i;
  fill_frame_from_gt7(gt7_sample_packet(PacketType::A), v);
  for (std::size_t i = 88; i <= 107; ++i) EXPECT_TRUE(std::isnan(v[i])) << i;
}

// 7.0 serves as a marker for "not written". Channels 22, 73 to 75 and everything from 108 up must
// keep it, so values that other code stores there survive the fill.
TEST(FillFrameFromGt7, WritesOnlyItsPositions) {
  Values v;
  v.fill(7.0);
  fill_frame_from_gt7(gt7_sample_packet(PacketType::C), v);
  for (std::size_t i : {22, 73, 74, 75}) EXPECT_EQ(v[i], 7.0) << i;
  for (std::size_t i = 108; i < kChannelCount; ++i) ASSERT_EQ(v[i], 7.0) << i;
  for (std::size_t i = 0; i < 108; ++i) {
    if (i != 22 && (i < 73 || i > 75)) {
      // NaN differs from 7.0 as well, so a channel written as absent passes. The check relies on
      // no sample value coming out as exactly 7; keep that in mind when changing the sample
      // packet.
      ASSERT_NE(v[i], 7.0) << i;
    }
  }
}

TEST(FillFrameFromGt7, BaseFieldsInChannelUnits) {
  const Values v = filled(gt7_sample_packet(PacketType::A));
  EXPECT_EQ(at(v, "motion.position.z"), 840.75);
  EXPECT_EQ(at(v, "vehicle.speed"), 55.5);
  EXPECT_EQ(at(v, "engine.boost"), 0.75);
  EXPECT_EQ(at(v, "engine.alertRpmMax"), 7800);
  EXPECT_EQ(at(v, "session.packetId"), 123456);
  // The packet's 291 is in km/h and the channel in m/s: 291 / 3.6 is about 80.83.
  EXPECT_DOUBLE_EQ(at(v, "transmission.calcMaxSpeed"), 291 / 3.6);
  // The float 0.86f widened to double is not the double 0.86, so the expected value takes the same
  // route through float for the exact comparison to hold.
  EXPECT_EQ(at(v, "transmission.gearRatio7"), static_cast<double>(0.86f));
  EXPECT_TRUE(std::isnan(at(v, "transmission.gearRatio8")));  // an empty slot of 0
  EXPECT_EQ(at(v, "transmission.clutchEngagement"), 50);
  // The raw byte 204 of 255 is 80 percent; the Raw channel beside it keeps the byte unscaled.
  EXPECT_DOUBLE_EQ(at(v, "inputs.throttle"), 204 / 255.0 * 100);
  EXPECT_EQ(at(v, "inputs.throttleRaw"), 204);
  EXPECT_DOUBLE_EQ(at(v, "inputs.brake"), 20);
  EXPECT_EQ(at(v, "vehicle.carCode"), 3291);
  EXPECT_EQ(at(v, "wheels.rl.angularVelocity"), -162);  // sign kept
}

// The fields treat zero and negative values differently. Negative counts become 0, lap times need
// to be above 0 to be present, a time of day of 0 is valid while -5 is absent, and for the grid
// position 0 is kept but -1 is absent.
TEST(FillFrameFromGt7, LapTimingAndGridValues) {
  struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing; an edit
    // that needs a local variable would not convert.
    void (*edit)(Gt7Packet&);
    const char* channel;
    double expected;  // NaN = absent
  };
  const double absent = std::nan("");
  const Case cases[] = {
      {"lap count -1 gives 0", [](Gt7Packet& p) { p.lap_count = -1; }, "timing.lapCount", 0},
      {"total laps -3 gives 0", [](Gt7Packet& p) { p.total_laps = -3; }, "timing.totalLaps", 0},
      {"best lap -1 is absent", [](Gt7Packet& p) { p.best_lap_ms = -1; }, "timing.bestLap", absent},
      {"best lap 0 is absent", [](Gt7Packet& p) { p.best_lap_ms = 0; }, "timing.bestLap", absent},
      {"last lap kept", [](Gt7Packet& p) { p.last_lap_ms = 61234; }, "timing.lastLap", 61234},
      {"time of day 0 is 0", [](Gt7Packet& p) { p.time_of_day_ms = 0; }, "session.dayProgression",
       0},
      {"time of day -5 is absent", [](Gt7Packet& p) { p.time_of_day_ms = -5; },
       "session.dayProgression", absent},
      {"grid -1 after the start", [](Gt7Packet& p) { p.grid_position = -1; },
       "session.startingGridPosition", absent},
      {"grid 0 kept", [](Gt7Packet& p) { p.grid_position = 0; }, "session.startingGridPosition", 0},
      {"cars before the start", [](Gt7Packet& p) { p.pre_race_car_count = 16; },
       "session.preRaceCarCount", 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh sample for each case keeps one edit from leaking into the next.
    Gt7Packet packet = gt7_sample_packet(PacketType::A);
    c.edit(packet);
    const double got = at(filled(packet), c.channel);
    // NaN compares unequal even to itself, so an expected absence needs isnan instead of
    // EXPECT_EQ.
    if (std::isnan(c.expected))
      EXPECT_TRUE(std::isnan(got)) << got;
    else
      EXPECT_EQ(got, c.expected);
  }
}

// The low four bits are the current gear and the high four the suggested one. 0x34 gives gear 4
// with 3 suggested; a high half of 15 (0xF3) or 0 (0x05) means no suggestion, while 14 (0xE0)
// still counts as one.
TEST(FillFrameFromGt7, GearNibbles) {
  struct Case {
    std::uint8_t byte;
    double gear;
    double suggested;  // NaN = absent
  };
  const Case cases[] = {{0xF3, 3, NAN}, {0x34, 4, 3}, {0x05, 5, NAN}, {0xE0, 0, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    Gt7Packet packet = gt7_sample_packet(PacketType::A);
    packet.gear = c.byte;
    const Values v = filled(packet);
    EXPECT_EQ(at(v, "transmission.gear"), c.gear);
    const double suggested = at(v, "transmission.suggestedGear");
    if (std::isnan(c.suggested))
      EXPECT_TRUE(std::isnan(suggested));
    else
      EXPECT_EQ(suggested, c.suggested);
  }
}

// The clutch is limited to 0..1 and then scaled to percent, so 1.7 gives 100 and -0.2 gives 0. NaN
// must come through that limiting as NaN and not turn into one of the bounds. Boost is stored with
// 1.0 subtracted, and infinities become absent.
TEST(FillFrameFromGt7, ClutchBoostAndNonFiniteFloats) {
  struct Case {
    const char* name;
    void (*edit)(Gt7Packet&);
    const char* channel;
    double expected;
  };
  const Case cases[] = {
      {"clutch 1.7 clamps to 100", [](Gt7Packet& p) { p.clutch_pedal = 1.7f; }, "inputs.clutch",
       100},
      {"clutch -0.2 clamps to 0", [](Gt7Packet& p) { p.clutch_pedal = -0.2f; }, "inputs.clutch", 0},
      {"clutch NaN stays absent", [](Gt7Packet& p) { p.clutch_pedal = NAN; }, "inputs.clutch", NAN},
      {"boost 1.0 is 0 bar", [](Gt7Packet& p) { p.boost = 1.0f; }, "engine.boost", 0},
      {"boost infinity is absent", [](Gt7Packet& p) { p.boost = INFINITY; }, "engine.boost", NAN},
      {"infinite position is absent", [](Gt7Packet& p) { p.position[0] = -INFINITY; },
       "motion.position.x", NAN},
      {"NaN rpm is absent", [](Gt7Packet& p) { p.engine_rpm = NAN; }, "engine.rpm", NAN},
      {"NaN gear ratio is absent", [](Gt7Packet& p) { p.gear_ratios[0] = NAN; },
       "transmission.gearRatio1", NAN},
      {"infinite engagement is absent", [](Gt7Packet& p) { p.clutch_engagement = INFINITY; },
       "transmission.clutchEngagement", NAN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Gt7Packet packet = gt7_sample_packet(PacketType::A);
    c.edit(packet);
    const double got = at(filled(packet), c.channel);
    if (std::isnan(c.expected))
      EXPECT_TRUE(std::isnan(got)) << got;
    else
      EXPECT_EQ(got, c.expected);
  }
}

TEST(FillFrameFromGt7, FlagBits) {
  Gt7Packet packet = gt7_sample_packet(PacketType::A);
  // 0x0019 is binary 1 1001, which sets bits 0, 3 and 4.
  packet.flags = 0x0019;
  Values v = filled(packet);
  // The twelve flag channels follow one another in bit order from flags.onTrack, so the bit number
  // doubles as the channel offset.
  const std::size_t first = channel_index("flags.onTrack");
  for (std::size_t bit = 0; bit < 12; ++bit) {
    const bool set = bit == 0 || bit == 3 || bit == 4;  // on track, in gear, has turbo
    EXPECT_EQ(v[first + bit], set ? 1 : 0) << "bit " << bit;
  }
  // 0xF800 sets bits 11 to 15, so among the twelve channels just the last one may read 1.
  packet.flags = 0xF800;  // bits 12-15 are not read
  v = filled(packet);
  for (std::size_t bit = 0; bit < 12; ++bit) EXPECT_EQ(v[first + bit], bit == 11 ? 1 : 0) << bit;
}

TEST(FillFrameFromGt7, LaterBlocks) {
  Gt7Packet packet = gt7_sample_packet(PacketType::C);
  // The surface letters are case-sensitive: 'S' gives 5 and 's' gives 6. Together with the second
  // set below, all six codes and one unknown letter are covered.
  packet.c->surface = {'D', 'S', 'x', 's'};
  Values v = filled(packet);
  EXPECT_EQ(at(v, "steering.angularVelocity"), -1.25);
  EXPECT_EQ(at(v, "motion.surge"), -0.5);
  EXPECT_DOUBLE_EQ(at(v, "inputs.throttleFiltered"), 200 / 255.0 * 100);
  EXPECT_EQ(at(v, "extended.torqueVector.rr"), -2.5);
  EXPECT_EQ(at(v, "extended.energyRecovery"), 0.375);
  EXPECT_EQ(at(v, "surface.fl"), 3);
  EXPECT_EQ(at(v, "surface.fr"), 5);
  EXPECT_EQ(at(v, "surface.rl"), 0);  // not one of the six codes
  EXPECT_EQ(at(v, "surface.rr"), 6);
  EXPECT_EQ(at(v, "timing.currentLapTimeGame"), 45678);
  EXPECT_EQ(at(v, "steering.wheelAngle.fr"), static_cast<double>(0.1f));
  EXPECT_EQ(at(v, "vehicle.wheelbase"), static_cast<double>(2.6f));

  packet.c->surface = {'T', 'C', 'G', 'S'};
  // A negative lap time and a wheelbase of 0 are no measurements, so both channels must turn
  // absent even though the packet has the block.
  packet.c->lap_time_ms = -1;
  packet.c->wheelbase = 0;
  v = filled(packet);
  EXPECT_EQ(at(v, "surface.fl"), 1);
  EXPECT_EQ(at(v, "surface.fr"), 2);
  EXPECT_EQ(at(v, "surface.rl"), 4);
  EXPECT_TRUE(std::isnan(at(v, "timing.currentLapTimeGame")));
  EXPECT_TRUE(std::isnan(at(v, "vehicle.wheelbase")));
}

// Every float field kept as a double only when finite (the lengths and ratios only when also
// positive), by the rule as it was written before the fill was made branch-free: each field
// of the packet's runs and blocks through every special value, the sign of zero included.
TEST(FillFrameFromGt7, FloatFieldsByTheFiniteRule) {
  auto finite_rule = [](float x) {
    return std::isfinite(x) ? static_cast<double>(x) : std::numeric_limits<double>::quiet_NaN();
  };
  // The comparison with 0 is false for both 0.0 and -0.0, so both become absent, while the
  // smallest denormal is still above 0 and is kept.
  auto positive_rule = [](float x) {
    return std::isfinite(x) && x > 0 ? static_cast<double>(x)
                                     : std::numeric_limits<double>::quiet_NaN();
  };
  struct Field {
    const char* channel;
    // Returns a reference into the packet so that the loop can write the special value through it.
    // The entries that go through b, tilde or c need a packet that has those blocks.
    float& (*field)(Gt7Packet&);
    bool positive;
  };
  const Field fields[] = {
      {"motion.position.x", [](Gt7Packet& p) -> float& { return p.position[0]; }, false},
      {"motion.velocity.z", [](Gt7Packet& p) -> float& { return p.velocity[2]; }, false},
      {"motion.roll", [](Gt7Packet& p) -> float& { return p.rotation[2]; }, false},
      {"motion.orientationNorth", [](Gt7Packet& p) -> float& { return p.orientation_north; },
       false},
      {"motion.angularVelocity.y", [](Gt7Packet& p) -> float& { return p.angular_velocity[1]; },
       false},
      {"vehicle.bodyHeight", [](Gt7Packet& p) -> float& { return p.body_height; }, false},
      {"vehicle.speed", [](Gt7Packet& p) -> float& { return p.speed; }, false},
      {"engine.oilTemp", [](Gt7Packet& p) -> float& { return p.oil_temp; }, false},
      {"fuel.capacity", [](Gt7Packet& p) -> float& { return p.fuel_capacity; }, false},
      {"tyres.rr.temperature", [](Gt7Packet& p) -> float& { return p.tyre_temp[3]; }, false},
      {"wheels.fr.angularVelocity",
       [](Gt7Packet& p) -> float& { return p.wheel_angular_velocity[1]; }, false},
      {"tyres.rl.radius", [](Gt7Packet& p) -> float& { return p.tyre_radius[2]; }, false},
      {"suspension.fl.height", [](Gt7Packet& p) -> float& { return p.suspension_height[0]; },
       false},
      {"transmission.topSpeedRaw", [](Gt7Packet& p) -> float& { return p.top_speed; }, false},
      {"transmission.gearRatio1", [](Gt7Packet& p) -> float& { return p.gear_ratios[0]; }, true},
      {"transmission.gearRatio8", [](Gt7Packet& p) -> float& { return p.gear_ratios[7]; }, true},
      {"transmission.clutchGearboxRpm", [](Gt7Packet& p) -> float& { return p.clutch_gearbox_rpm; },
       false},
      {"road.planeY", [](Gt7Packet& p) -> float& { return p.road_plane[1]; }, false},
      {"road.planeDistance", [](Gt7Packet& p) -> float& { return p.road_plane_distance; }, false},
      {"motion.heave", [](Gt7Packet& p) -> float& { return p.b->heave; }, false},
      {"extended.torqueVector.fr", [](Gt7Packet& p) -> float& { return p.tilde->torque_vector[1]; },
       false},
      {"extended.energyRecovery", [](Gt7Packet& p) -> float& { return p.tilde->energy_recovery; },
       false},
      {"steering.wheelAngle.fl", [](Gt7Packet& p) -> float& { return p.c->wheel_angle_fl; }, false},
      {"vehicle.wheelbase", [](Gt7Packet& p) -> float& { return p.c->wheelbase; }, true},
  };
  // Covers NaN, both infinities, both zeros, the smallest denormals and the largest magnitudes of
  // either sign, with two ordinary numbers as a control.
  const float values[] = {std::numeric_limits<float>::quiet_NaN(),
                          std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(),
                          0.0f,
                          -0.0f,
                          std::numeric_limits<float>::denorm_min(),
                          -std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::max(),
                          std::numeric_limits<float>::lowest(),
                          1.5f,
                          -273.25f};
  for (const Field& field : fields)
    for (const float x : values) {
      // Layout C is required here because the table reaches into the b, tilde and c blocks.
      Gt7Packet packet = gt7_sample_packet(PacketType::C);
      field.field(packet) = x;
      const double want = field.positive ? positive_rule(x) : finite_rule(x);
      const double got = at(filled(packet), field.channel);
      // Compares the bits, not the values: == would accept 0.0 for -0.0 and reject NaN against
      // NaN. This also means that an absent value must have exactly the bit pattern of
      // quiet_NaN(), not just be some NaN.
      EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << field.channel << " " << x;
    }
}

}  // namespace
}  // namespace varnell_core::gt7::pipeline
