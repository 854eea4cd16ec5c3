#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "forza_test_packets.h"
#include "games/forza/forza_packet.h"
#include "support/game_frame_values.h"

namespace varnell_core::games::forza {
namespace {

using varnell_test::value;
using varnell_test::forza::Datagram;

// One Horizon datagram of a race: position 3, last lap 80 s.
Datagram horizon(std::uint32_t timestamp_ms, float clock_s, std::uint16_t lap_number,
                 float speed = 20.0F, std::uint8_t position = 3) {
  Datagram d(324);
  d.put<std::uint32_t>(4, timestamp_ms);
  d.dash<float>(12, speed).dash<float>(56, 80.0F).dash<float>(52, 80.0F);
  d.dash<float>(60, clock_s).dash<float>(64, 500.0F);
  d.dash<std::uint16_t>(68, lap_number).dash<std::uint8_t>(70, position);
  return d;
}

// Drives lap 3 (lap number 2) from 43.2 s to 83.2 s on the clock over 40 s from t = 1,000 ms
// and then holds the clock at 83.2 s for 1.6 s at 20 m/s. Returns the last frame.
GameFrame drive_to_frozen_finish(ForzaLapState& state, std::vector<GameFrame>* frames = nullptr) {
  std::optional<GameFrame> last;
  for (int i = 0; i <= 400; ++i) {
    last = parse_forza_packet(state, horizon(1000 + 100 * i, 43.2F + 0.1F * i, 2));
    if (frames) frames->push_back(*last);
  }
  for (int i = 1; i <= 16; ++i) {
    last = parse_forza_packet(state, horizon(41000 + 100 * i, 83.2F, 2));
    if (frames) frames->push_back(*last);
  }
  return *last;
}

TEST(ForzaHorizon, FrozenClockAtTheEndReportsTheFinalLap) {
  ForzaLapState state;
  std::vector<GameFrame> frames;
  const GameFrame last = drive_to_frozen_finish(state, &frames);
  // Until the stall has lasted 1.5 s, the packet's own lap count and last lap.
  const GameFrame& before = frames[frames.size() - 3];
  EXPECT_EQ(before.input.lap_count, 3);
  EXPECT_EQ(before.input.last_lap_ms, 80000);
  ASSERT_TRUE(before.input.current_lap_ms);
  EXPECT_NEAR(*before.input.current_lap_ms, 83200, 0.01);

  EXPECT_TRUE(state.finish_pending);
  EXPECT_EQ(last.input.lap_count, 4);
  EXPECT_EQ(value(last, "timing.lapCount"), 4);
  EXPECT_EQ(last.input.last_lap_ms, 83200);
  EXPECT_FALSE(last.input.current_lap_ms);

  // Still pending while the car stops and when the race is off.
  auto stopped = parse_forza_packet(state, horizon(43000, 83.2F, 2, 0.0F));
  EXPECT_EQ(stopped->input.lap_count, 4);
  Datagram off = horizon(43100, 83.2F, 2);
  off.put<std::int32_t>(0, 0);
  auto race_off = parse_forza_packet(state, off);
  EXPECT_EQ(race_off->input.lap_count, 4);
  EXPECT_EQ(race_off->input.last_lap_ms, 83200);
  EXPECT_FALSE(race_off->input.current_lap_ms);

  // The lap number changes: the packet's values again.
  auto next = parse_forza_packet(state, horizon(43200, 0.1F, 3));
  EXPECT_FALSE(state.finish_pending);
  EXPECT_EQ(next->input.lap_count, 4);
  EXPECT_EQ(next->input.last_lap_ms, 80000);
  EXPECT_NEAR(*next->input.current_lap_ms, 100, 0.01);
}

TEST(ForzaHorizon, PendingFinishEnds) {
  struct Case {
    Datagram datagram;
    const char* why;
  };
  const std::vector<Case> cases = {
      {horizon(43000, 83.1F, 2), "the clock went back more than 0.05 s"},
      {horizon(43000, 83.2F, 2, 20.0F, 0), "free roam"},
      {horizon(43000, 83.2F, 4), "another lap number"},
  };
  for (const auto& c : cases) {
    ForzaLapState state;
    drive_to_frozen_finish(state);
    ASSERT_TRUE(state.finish_pending);
    const auto frame = parse_forza_packet(state, c.datagram);
    EXPECT_FALSE(state.finish_pending) << c.why;
    EXPECT_EQ(frame->input.last_lap_ms, 80000) << c.why;
  }
}

TEST(ForzaHorizon, NoFinishWithoutALongEnoughStall) {
  struct Case {
    float speed;
    float clock;
    int standing_packets;
    const char* why;
  };
  const std::vector<Case> cases = {
      {20.0F, 83.2F, 14, "stands only 1.4 s"},
      {2.0F, 83.2F, 16, "car not moving"},
      {20.0F, 4.0F, 16, "clock below 5 s"},
  };
  for (const auto& c : cases) {
    ForzaLapState state;
    parse_forza_packet(state, horizon(1000, c.clock - 40, 2));
    parse_forza_packet(state, horizon(41000, c.clock, 2));
    for (int i = 1; i <= c.standing_packets; ++i)
      parse_forza_packet(state, horizon(41000 + 100 * i, c.clock, 2, c.speed));
    EXPECT_FALSE(state.finish_pending) << c.why;
  }
}

TEST(ForzaHorizon, StallCountsFromItsFirstStandingDatagram) {
  // A new lap number whose clock stands from the first datagram on: the stall begins with
  // the second datagram (1,100 ms) and is long enough 1.5 s later.
  ForzaLapState state;
  for (int i = 0; i <= 15; ++i) parse_forza_packet(state, horizon(1000 + 100 * i, 60.0F, 2));
  EXPECT_FALSE(state.finish_pending);
  parse_forza_packet(state, horizon(2600, 60.0F, 2));
  EXPECT_TRUE(state.finish_pending);
}

TEST(ForzaHorizon, FreeRoamIsNotOnTrack) {
  ForzaLapState state;
  Datagram d(324);
  d.dash<float>(12, 20.0F).dash<float>(64, 12.0F);
  const auto frame = parse_forza_packet(state, d);
  ASSERT_TRUE(frame);
  EXPECT_EQ(value(*frame, "flags.onTrack"), 0);
  EXPECT_TRUE(frame->input.on_track);
  EXPECT_NEAR(*frame->input.current_lap_ms, 12000, 0.01);  // the race time as the clock

  // A race before its first lap counts is on track.
  Datagram grid(324);
  grid.dash<std::uint8_t>(70, 5);
  EXPECT_EQ(value(*parse_forza_packet(state, grid), "flags.onTrack"), 1);
}

TEST(ForzaHorizon, OtherLayoutsLeaveTheStateAlone) {
  ForzaLapState state;
  drive_to_frozen_finish(state);
  const ForzaLapState before = state;
  Datagram dash(331);
  dash.dash<std::uint16_t>(68, 7).dash<std::uint8_t>(70, 3).dash<float>(60, 10.0F);
  const auto frame = parse_forza_packet(state, dash);
  EXPECT_EQ(state, before);
  EXPECT_EQ(frame->input.lap_count, 8);
  EXPECT_EQ(frame->input.last_lap_ms, -1);
}

}  // namespace
}  // namespace varnell_core::games::forza
