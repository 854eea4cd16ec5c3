/*
 * Checks which fields of a decoded packet reach the session input, and that a value the packet
 * lacks stays absent rather than becoming zero.
 */
#include "gt7/pipeline/gt7_session_input.h"

#include <gtest/gtest.h>

#include "support/gt7_sample_packet.h"

namespace varnell_core::gt7::pipeline {
namespace {

using gt7::protocol::raw::PacketType;

TEST(Gt7SessionInput, TakesThePacketsValuesAndLeavesTheRestAbsent) {
  gt7::protocol::raw::Gt7Packet p = varnell_test::gt7_sample_packet(PacketType::C);
  p.flags = 0b101;  // on track and loading, not paused
  // One byte carries two gears: 0x53 has 3 in its low four bits and 5 in its high four, and only
  // the 3 may reach the input.
  p.gear = 0x53;    // suggested 5, current 3
  const model::SessionInput in = gt7_session_input(p);

  // Starts from a default record and sets only what the packet supplies, so the whole-record
  // comparison also fails if the function fills in a field not listed here.
  model::SessionInput want;
  want.on_track = true;
  want.loading = true;
  want.lap_count = 3;
  want.total_laps = 12;
  want.last_lap_ms = 92345;
  want.current_lap_ms = static_cast<double>(p.c->lap_time_ms);
  want.car_code = p.car_code;
  want.fuel_level = 42.5f;
  want.fuel_capacity = 100.0f;
  want.speed = 55.5f;
  want.rpm = 6500.0f;
  want.gear = 3;
  want.throttle = p.throttle;
  want.brake = p.brake;
  want.position = std::array<float, 3>{-120.5f, 3.25f, 840.75f};
  want.tyre_temp = {71.0f, 72.0f, 69.5f, 70.5f};
  want.wheel_frame = true;
  EXPECT_EQ(in, want);
}

TEST(Gt7SessionInput, RunningLapTimeOnlyWithTheLayoutCBlock) {
  for (PacketType type : {PacketType::A, PacketType::B, PacketType::Tilde}) {
    gt7::protocol::raw::Gt7Packet p = varnell_test::gt7_sample_packet(type);
    // The position is checked alongside, so an input that came back wholly empty would not pass.
    EXPECT_FALSE(gt7_session_input(p).current_lap_ms.has_value());
    EXPECT_TRUE(gt7_session_input(p).position.has_value());
  }
}

}  // namespace
}  // namespace varnell_core::gt7::pipeline
