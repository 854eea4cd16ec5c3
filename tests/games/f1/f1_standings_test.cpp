/*
 * Checks the list of cars that the F1 parser builds out of several kinds of datagram. Each test
 * feeds hand-made packets one by one into a fresh F1State, which carries positions, gaps and best
 * laps from one datagram to the next. The list is then read from the frame that a car telemetry
 * datagram returns, so that datagram comes last. The gap tests share a helper that sends the cars
 * and one that compares rows; the last test writes its bytes directly to check the single fields.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "f1_test_packets.h"
#include "games/f1/f1_parser.h"

namespace varnell_core::games::f1 {
namespace {

using model::CarStanding;
using varnell_test::f1::Packet;

using varnell_test::f1::kLapBlock;
using varnell_test::f1::kLapOffset;

// The index in the list is the car's slot, not its position. Gaps go out as 16-bit values, so
// 65,535 ms is the largest that fits.
struct Car {
  std::uint8_t position;
  std::uint16_t gap_ahead, gap_leader;  // ms
  std::uint32_t best_ms;                // 0 = none
};

// Slots 0..n-1 on the road (slot 1 the player), a retired slot 5 and an unplaced slot 6;
// `session_type` none sends no session packet.
std::vector<CarStanding> standings(std::initializer_list<Car> cars,
                                   std::optional<std::uint8_t> session_type) {
  F1State state;
  Packet lap(F1PacketId::LapData, varnell_test::f1::kUid, 1);
  std::size_t slot = 0;
  for (const Car& c : cars) {
    // Slot 2 starts at 29 + 57 * 2 = 143, so its gap to the car ahead lands at 157 and its
    // position at 175.
    const std::size_t at = kLapOffset + kLapBlock * slot;
    lap.put<std::uint16_t>(at + 14, c.gap_ahead).put<std::uint16_t>(at + 17, c.gap_leader);
    lap.put<std::uint8_t>(at + 32, c.position).put<std::uint8_t>(at + 45, 2);
    // Best laps travel in a packet per car ahead of the lap data, so the state has to hold them
    // until the list is built. A time of 0 sends none.
    if (c.best_ms) {
      Packet history(F1PacketId::SessionHistory, varnell_test::f1::kUid, 1);
      history.put<std::uint8_t>(29, static_cast<std::uint8_t>(slot));
      history.put<std::uint8_t>(32, 2).put<std::uint32_t>(36 + 14, c.best_ms);
      parse_f1_packet(state, history);
    }
    ++slot;
  }
  // If this slot or the next one got into the list, the size check in expect_standings would fail.
  lap.put<std::uint8_t>(kLapOffset + kLapBlock * 5 + 32, 9)
      .put<std::uint8_t>(kLapOffset + kLapBlock * 5 + 45, 1);
  lap.put<std::uint8_t>(kLapOffset + kLapBlock * 6 + 45, 3);  // finished but no position
  parse_f1_packet(state, lap);
  if (session_type) {
    Packet session(F1PacketId::Session, varnell_test::f1::kUid, 1);
    session.put<std::uint8_t>(35, *session_type);
    parse_f1_packet(state, session);
  }
  auto frame = parse_f1_packet(state, Packet(F1PacketId::CarTelemetry, varnell_test::f1::kUid, 1));
  // ASSERT macros need a void function, so a missing list is reported here and returned as an
  // empty one.
  EXPECT_TRUE(frame && frame->standings);
  return frame && frame->standings ? *frame->standings : std::vector<CarStanding>{};
}

// An empty optional means the car must have no value, which is not the same as 0: the leader has
// gap 0.0 and no interval.
struct Expected {
  std::uint32_t position;
  std::optional<double> gap, interval;
};

void expect_standings(const std::vector<CarStanding>& got, const std::vector<Expected>& want,
                      const char* why) {
  ASSERT_EQ(got.size(), want.size()) << why;
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].position, want[i].position) << why << " #" << i;
    EXPECT_EQ(got[i].gapMs, want[i].gap) << why << " P" << want[i].position;
    EXPECT_EQ(got[i].intervalMs, want[i].interval) << why << " P" << want[i].position;
  }
}

TEST(F1Standings, RaceKeepsTheGameGaps) {
  // Slot order P2, P1, P3: sorted by position; the leader's gap 0 since its field was read.
  const auto cars =
      standings({{2, 1500, 1500, 91'000}, {1, 0, 0, 90'000}, {3, 700, 0, 92'000}}, 15);
  // Best laps would put P2 at 1,000 ms and P3 at 2,000. P3's leader gap field is 0, which counts
  // as no gap except for the leader.
  expect_standings(cars, {{1, 0.0, std::nullopt}, {2, 1500.0, 1500.0}, {3, std::nullopt, 700.0}},
                   "race");
  EXPECT_TRUE(cars[0].player && !cars[1].player && !cars[2].player) << "slot 1 (P1) is the player";
}

TEST(F1Standings, OtherSessionsTakeGapsFromBestLaps) {
  const auto cars = standings({{2, 1500, 1500, 90'400}, {1, 0, 0, 90'000}, {3, 0, 0, 91'000}}, 5);
  // P2's gap is 90,400 - 90,000 = 400, yet its interval stays the game's 1,500. P3 has no game
  // interval and gets 1,000 - 400 = 600.
  expect_standings(cars, {{1, 0.0, std::nullopt}, {2, 400.0, 1500.0}, {3, 1000.0, 600.0}},
                   "qualifying: gaps from best laps, missing intervals filled");
}

TEST(F1Standings, UnknownSessionTakesGameGapsWhenAnyIsPositive) {
  auto cars =
      standings({{2, 1500, 1500, 90'400}, {1, 0, 0, 90'000}, {3, 300, 1800, 91'000}}, std::nullopt);
  expect_standings(cars, {{1, 0.0, std::nullopt}, {2, 1500.0, 1500.0}, {3, 1800.0, 300.0}},
                   "no session packet, game gaps");
  // Type 0 counts as unknown, and with all game gaps 0 the best laps decide. P3 has neither, so it
  // stays without a gap.
  cars = standings({{2, 0, 0, 90'400}, {1, 0, 0, 90'000}, {3, 0, 0, 0}}, 0);
  expect_standings(cars,
                   {{1, 0.0, std::nullopt}, {2, 400.0, 400.0}, {3, std::nullopt, std::nullopt}},
                   "session type 0 without game gaps: best laps");
}

TEST(F1Standings, FieldsOfOneCar) {
  F1State state;
  const std::size_t player = 1;
  Packet names(F1PacketId::Participants, varnell_test::f1::kUid, player);
  names.put<std::uint8_t>(30 + 57 + 3, 187)
      .put<std::uint8_t>(30 + 57 + 5, 44)
      .text(30 + 57 + 7, "Pilot");
  names.put<std::uint8_t>(30 + 3, 60);  // slot 0: a team without a name, no race number
  Packet session(F1PacketId::Session, varnell_test::f1::kUid, player);
  // The 5000 is the track length that the lap distance of 2500 is divided by, giving the lap
  // fraction 0.5.
  session.put<std::uint16_t>(33, 5000).put<std::uint8_t>(35, 15);
  Packet motion(F1PacketId::Motion, varnell_test::f1::kUid, player);
  motion.put<float>(29 + 60 + 0, 12.5F).put<float>(29 + 60 + 8, -4.0F);
  motion.put<float>(29, 0.0F).put<float>(29 + 8, 0.0F);  // slot 0 at 0, 0: no position
  Packet status(F1PacketId::CarStatus, varnell_test::f1::kUid, player);
  status.put<std::uint8_t>(29 + 55 + 25, 18).put<std::uint8_t>(29 + 55 + 26, 18);
  status.put<std::uint8_t>(29 + 55 + 27, 7);
  Packet lap(F1PacketId::LapData, varnell_test::f1::kUid, player);
  const std::size_t at = kLapOffset + kLapBlock;
  lap.put<std::uint32_t>(at, 95'000).put<float>(at + 20, 2500.0F);
  // The current lap 4 must come out as 3 laps done; the leader's 0 in the same field must stay 0
  // and not wrap.
  lap.put<std::uint8_t>(at + 32, 3).put<std::uint8_t>(at + 33, 4).put<std::uint8_t>(at + 34, 2);
  lap.put<std::uint8_t>(at + 35, 1).put<std::uint8_t>(at + 45, 4);
  lap.put<std::uint8_t>(kLapOffset + 32, 1)
      .put<std::uint8_t>(kLapOffset + 45, 2)
      .put<float>(kLapOffset + 20, -5.0F);
  for (const Packet* p : {&names, &session, &motion, &status, &lap}) parse_f1_packet(state, *p);
  const auto frame =
      parse_f1_packet(state, Packet(F1PacketId::CarTelemetry, varnell_test::f1::kUid, player));
  ASSERT_TRUE(frame && frame->standings);
  // The other slots are all zero and so have no position, which keeps them out.
  ASSERT_EQ(frame->standings->size(), 2u);
  const CarStanding& leader = frame->standings->at(0);
  EXPECT_EQ(leader.name, "");
  EXPECT_FALSE(leader.team);
  EXPECT_FALSE(leader.number);
  EXPECT_EQ(leader.laps, 0u);
  EXPECT_FALSE(leader.lastLapMs);
  EXPECT_FALSE(leader.lapFraction) << "negative lap distance";
  EXPECT_FALSE(leader.x);
  EXPECT_EQ(leader.tyreAgeLaps, 0u) << "car status gives every slot its tyre age";
  // Rows are sorted but not renumbered: index 1 holds position 3.
  const CarStanding& car = frame->standings->at(1);
  EXPECT_EQ(car.position, 3u);
  EXPECT_EQ(car.name, "Pilot");
  EXPECT_EQ(car.team, "Red Bull Racing");
  EXPECT_EQ(car.number, "44");
  EXPECT_EQ(car.laps, 3u);
  EXPECT_EQ(car.lastLapMs, 95'000.0);
  EXPECT_FALSE(car.bestLapMs);
  EXPECT_TRUE(car.inPit);
  EXPECT_EQ(car.pitStops, 1u);
  EXPECT_EQ(car.tyre, "Hard (C3)");
  EXPECT_EQ(car.tyreAgeLaps, 7u);
  // This result status, 4, keeps the car in the list and marks it as out.
  EXPECT_TRUE(car.out);
  EXPECT_TRUE(car.player);
  EXPECT_EQ(car.lapFraction, 0.5F);
  EXPECT_EQ(car.x, 12.5F);
  EXPECT_EQ(car.z, -4.0F);
}

}  // namespace
}  // namespace varnell_core::games::f1
