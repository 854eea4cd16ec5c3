/*
 * Encodes steps of the demo drive as F1 datagrams and runs them through the real parser, so
 * encoder and parser are checked against each other. A step gives six datagrams in a fixed order,
 * and on step 1 and each 30th step after it four slower ones follow. Car telemetry is the third
 * datagram and the one that yields a frame, so whatever comes behind it shows up one frame later.
 * Several tests therefore parse telemetry a second time or run two steps.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "games/f1/demo/f1_demo_packets.h"
#include "games/f1/f1_parser.h"
#include "games/f1/f1_test_packets.h"
#include "gt7/protocol/raw/byte_order.h"

namespace varnell_core::games::f1 {
namespace {

using demo::encode_demo_f1_packets;

using gt7::protocol::raw::load_le;
using varnell_test::f1::meta;
using varnell_test::f1::value;

// Reduces datagrams to their lengths, so that one comparison checks their number, order and size.
std::vector<std::size_t> sizes(const std::vector<std::vector<std::uint8_t>>& datagrams) {
  std::vector<std::size_t> out;
  for (const auto& d : datagrams) out.push_back(d.size());
  return out;
}

TEST(F1Demo, DatagramsOfASteps) {
  // The order matters to the tests below, which pick datagrams by index: 1 is lap data, 2 is car
  // telemetry and 9 carries the best lap number.
  const std::vector<std::size_t> all = {1349, 1285, 1352, 1239, 1041, 273, 753, 1284, 1133, 1460};
  const std::vector<std::size_t> six(all.begin(), all.begin() + 6);
  demo_car::DemoStepper stepper;
  for (std::uint32_t s = 1; s <= 61; ++s) {
    const auto datagrams = encode_demo_f1_packets(stepper.next());
    // The remainder is 1 at steps 1, 31 and 61, so the loop up to 61 meets the long list three
    // times.
    EXPECT_EQ(sizes(datagrams), s % 30 == 1 ? all : six) << "step " << s;
    for (const auto& d : datagrams) {
      EXPECT_EQ(load_le<std::uint16_t>(d.data()), 2025);
      EXPECT_EQ(load_le<std::uint64_t>(d.data() + 7), 1'592'652'069u);
      // The header holds the packet format at byte 0, the session UID at 7 and here the step
      // number at 19. A UID that changed between steps would make the parser reset its state.
      EXPECT_EQ(load_le<std::uint32_t>(d.data() + 19), s);
      EXPECT_EQ(d[27], 0);
      EXPECT_EQ(d[28], 255);
      EXPECT_TRUE(f1_packet_kind(d)) << "accepted";
    }
  }
}

TEST(F1Demo, ParsedFromStepTwo) {
  demo_car::DemoStepper stepper;
  F1State state;
  std::optional<GameFrame> frame;
  demo_car::DemoStep step, before;
  // One step is not enough: names, setup and the other slow packets of step 1 come after its
  // telemetry, so the frame of step 2 is the first to show them.
  for (int s = 1; s <= 2; ++s) {
    // Keeps the previous step, because the wheel speeds in the frame come from that step's packet.
    before = step;
    step = stepper.next();
    int frames = 0;
    for (const auto& datagram : encode_demo_f1_packets(step)) {
      if (auto f = parse_f1_packet(state, datagram)) {
        frame = std::move(f);
        ++frames;
      }
    }
    EXPECT_EQ(frames, 1) << "one car-telemetry packet a step";
  }
  ASSERT_TRUE(frame);
  EXPECT_EQ(*meta(*frame, "vehicle.carName"), "Ferrari \u2014 DEMO DRIVER");
  EXPECT_EQ(*meta(*frame, "tyres.compound"), "Medium (C4)");
  EXPECT_EQ(*meta(*frame, "session.type"), "race");
  EXPECT_EQ(*meta(*frame, "session.trackName"), "Monza");
  ASSERT_NE(meta(*frame, "car.setup"), nullptr);
  EXPECT_NE(meta(*frame, "car.setup")->find(R"({"key":"frontCamber","value":-3.2})"),
            std::string::npos);
  EXPECT_EQ(value(*frame, "race.position"), 2);
  // The player is second, so the car ahead is also the leader and both gaps are the same 1200 ms.
  EXPECT_EQ(value(*frame, "race.gapAhead"), 1200);
  EXPECT_EQ(value(*frame, "race.gapLeader"), 1200);
  EXPECT_EQ(value(*frame, "race.gapBehind"), 800);
  EXPECT_EQ(value(*frame, "weather.rain"), 0);
  EXPECT_EQ(value(*frame, "weather.rainIn10"), 40);
  EXPECT_EQ(value(*frame, "weather.rainIn30"), 70);
  EXPECT_EQ(value(*frame, "session.flag"), 1);
  EXPECT_DOUBLE_EQ(value(*frame, "hybrid.ersStore"), 77.5);
  EXPECT_EQ(value(*frame, "damage.engineWear"), 5);
  EXPECT_EQ(value(*frame, "damage.gearboxWear"), 3);
  EXPECT_EQ(value(*frame, "damage.frontWingLeft"), 2);
  EXPECT_EQ(value(*frame, "race.carCount"), 3);
  EXPECT_EQ(value(*frame, "session.trackTemperature"), 34);
  EXPECT_EQ(value(*frame, "timing.totalLaps"), 10);
  EXPECT_EQ(value(*frame, "car.brakeBias"), 56);
  EXPECT_FLOAT_EQ(static_cast<float>(value(*frame, "motion.position.x")), step.car.position[0]);
  EXPECT_FLOAT_EQ(static_cast<float>(value(*frame, "wheels.fl.linearSpeed")), before.car.speed)
      << "motion ex comes after car telemetry: the step before's";
  EXPECT_DOUBLE_EQ(value(*frame, "motion.gLateral"), 0.4F);
  ASSERT_TRUE(frame->standings);
  ASSERT_EQ(frame->standings->size(), 3u);
  // Standings are sorted by position, not by car slot: the player drives in slot 0 but appears at
  // index 1.
  for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(frame->standings->at(i).position, i + 1);
  EXPECT_TRUE(frame->standings->at(1).player);
  EXPECT_EQ(frame->standings->at(1).name, "DEMO DRIVER");
  EXPECT_EQ(frame->standings->at(0).name, "AI");
  EXPECT_EQ(frame->standings->at(0).number, "63");
  EXPECT_EQ(frame->input.session_key, "f1:000000005eedf125");
  // The car code is the team number plus one; Ferrari is team 1.
  EXPECT_EQ(frame->input.car_code, 2);
  EXPECT_TRUE(frame->input.on_track);
  EXPECT_EQ(frame->input.lap_count, 1);
  ASSERT_TRUE(frame->input.lap_fraction);
  // The track length travels in whole metres, so the parser divides by the rounded length, and the
  // expected fraction must do the same.
  EXPECT_NEAR(*frame->input.lap_fraction, step.lap_distance_m / std::round(step.lap_length_m),
              1e-6);
  EXPECT_EQ(frame->input.current_lap_ms, static_cast<double>(step.car.c->lap_time_ms));
  ASSERT_TRUE(frame->game_time_ms);
  // Step 2 at 60 steps a second is 33.33 ms; the tolerance allows for rounding on the way through
  // the packet.
  EXPECT_NEAR(*frame->game_time_ms, 2000.0 / 60, 1e-3);
}

TEST(F1Demo, MaximumRpmOfZero) {
  demo_car::DemoStep step = demo_car::demo_step_at(1);
  step.car.rpm_alert_max = 0;
  // The low four bits hold the gear, here 3; the high four bits must not leak into the gear byte
  // checked below.
  step.car.gear = 0xF3;  // third gear
  for (float rpm : {1.0F, 4000.0F}) {
    step.car.engine_rpm = rpm;
    const auto telemetry = encode_demo_f1_packets(step)[2];
    // With a maximum of 0 there is no ratio to compute, so running revs give full rev lights, 100
    // percent. Byte 1351 then suggests the next gear, 4, and drops to 0 when the engine stands
    // still.
    EXPECT_EQ(telemetry[48], 100) << rpm;
    EXPECT_EQ(telemetry[44], 3);
    EXPECT_EQ(telemetry[1351], 4) << rpm;
  }
  step.car.engine_rpm = 0;
  EXPECT_EQ(encode_demo_f1_packets(step)[2][1351], 0);
}

TEST(F1Demo, NegativeLapTimesWriteNoLap) {
  demo_car::DemoStep step = demo_car::demo_step_at(1);
  step.car.last_lap_ms = -1;
  step.car.best_lap_ms = -5;
  auto datagrams = encode_demo_f1_packets(step);
  // The player's lap-data block starts at byte 29 with the last lap time. A negative time must be
  // written as 0, since the field is unsigned and -1 would read as an enormous lap.
  EXPECT_EQ(load_le<std::uint32_t>(datagrams[1].data() + 29), 0u);
  EXPECT_EQ(datagrams[9][32], 0) << "no best lap number";
  F1State state;
  std::optional<GameFrame> frame;
  for (const auto& d : datagrams) frame = parse_f1_packet(state, d).value_or(GameFrame{});
  // The first pass only fills the state. Telemetry is sent again because the best lap arrives in
  // the tenth datagram, behind the telemetry of the same step.
  frame = parse_f1_packet(state, datagrams[2]);
  ASSERT_TRUE(frame);
  EXPECT_TRUE(std::isnan(value(*frame, "timing.lastLap")));
  EXPECT_TRUE(std::isnan(value(*frame, "timing.bestLap")));
  // A missing lap is NaN in the channel but 0 in the input snapshot.
  EXPECT_EQ(frame->input.last_lap_ms, 0);

  step.car.last_lap_ms = 91'000;
  step.car.best_lap_ms = 90'500;
  datagrams = encode_demo_f1_packets(step);
  // The same state is used again, so real lap times must replace the missing ones without a new
  // session.
  for (const auto& d : datagrams) parse_f1_packet(state, d);
  frame = parse_f1_packet(state, datagrams[2]);
  EXPECT_EQ(value(*frame, "timing.lastLap"), 91'000);
  EXPECT_EQ(value(*frame, "timing.bestLap"), 90'500);
  EXPECT_EQ(frame->standings->at(1).bestLapMs, 90'500.0);
}

}  // namespace
}  // namespace varnell_core::games::f1
