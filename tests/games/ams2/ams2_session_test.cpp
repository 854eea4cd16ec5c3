// Standings and the session resets.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "ams2_test_packets.h"

namespace varnell_core::games::ams2 {
namespace {

using namespace varnell_test::ams2;
using model::CarStanding;

// Sends one telemetry packet at 0 ms, since telemetry is what yields a frame. A missing frame or
// missing standings gives an empty list, so callers assert the size before indexing.
std::vector<CarStanding> standings_of(Ams2ParserState& s, std::uint32_t number,
                                      std::int8_t viewed = 0) {
  const auto frame = parse_ams2_packet(s, telemetry(number, viewed), 0);
  if (!frame || !frame->standings) return {};
  return *frame->standings;
}

TEST(Ams2Standings, PlayerSecondGetsBothSplits) {
  Ams2ParserState s;
  // The low four bits say playing (2), the high four race (5). Being in a race keeps the best laps
  // sent below from becoming gaps.
  parse_ams2_packet(s, game_state(1, 2 | (5 << 4)), 0);
  parse_ams2_packet(s, race_definition(2, "Demo Circuit", "GP", 2000), 0);
  parse_ams2_packet(s, participants(3, {"Me", "Leader", "Third", "Fourth"}), 0);
  parse_ams2_packet(s, vehicle_names(4, 3, "GT3 Car"), 0);
  // Fields run participant, position, lap, distance, vehicle. On a track of length 2000, Me at 500
  // has done 0.25 of the lap; Leader at 2400 would give 1.2 and is held at 1. Leader is on lap 4,
  // so 3 laps are complete.
  Packet t = timings(5, {{0, 2, 3, 500, 3}, {1, 1, 4, 2400, 3}, {2, 3, 3}, {3, 4, 2}});
  t.put<std::uint8_t>(33 + 32 * 2 + 20, 5);  // the third car retired
  // The helper leaves a record's coordinates at zero, so x and z are written here at record
  // offsets 0 and 4. Leader keeps the zeros and is expected to have no x.
  t.put<std::int16_t>(33 + 32 * 3, 120).put<std::int16_t>(33 + 32 * 3 + 4, -7);
  t.put<std::uint8_t>(33 + 32 * 4 + 14, 5);  // position 5, inactive: not counted
  parse_ams2_packet(s, t, 0);
  parse_ams2_packet(s, time_stats(6, {{0, 80, 81}, {1, 79, 0}}), 0);

  const auto cars = standings_of(s, 7);
  ASSERT_EQ(cars.size(), 4u);
  EXPECT_EQ(cars[0].name, "Leader");
  EXPECT_EQ(cars[0].position, 1u);
  EXPECT_FALSE(cars[0].intervalMs);
  EXPECT_EQ(cars[0].laps, 3u);
  EXPECT_EQ(cars[0].bestLapMs, 79000);
  EXPECT_FALSE(cars[0].lastLapMs) << "0 s is no lap";
  EXPECT_FLOAT_EQ(*cars[0].lapFraction, 1.0F) << "clamped";

  EXPECT_EQ(cars[1].name, "Me");
  EXPECT_TRUE(cars[1].player);
  // The split ahead, 0.9 s by default, becomes the player's own interval, and the 0.6 s behind
  // goes to the next car. Fourth is no neighbour of the player and gets none.
  EXPECT_EQ(cars[1].intervalMs, 900);
  EXPECT_EQ(cars[1].team, "GT3 Car");
  EXPECT_EQ(cars[1].lastLapMs, 81000);
  EXPECT_FLOAT_EQ(*cars[1].lapFraction, 0.25F);
  EXPECT_FALSE(cars[1].gapMs) << "a race: no gaps from best laps";

  EXPECT_EQ(cars[2].name, "Third");
  EXPECT_EQ(cars[2].intervalMs, 600);
  EXPECT_TRUE(cars[2].out);
  EXPECT_FALSE(cars[2].team) << "vehicle 0 has no name";

  EXPECT_EQ(cars[3].name, "Fourth");
  EXPECT_FALSE(cars[3].intervalMs);
  EXPECT_EQ(cars[3].x, 120.0F);
  EXPECT_EQ(cars[3].z, -7.0F);
  EXPECT_FALSE(cars[0].x);
}

// The packet still carries a split ahead of 0.9 s, which must not land on a leading player.
TEST(Ams2Standings, PlayerLeadingHasNoInterval) {
  Ams2ParserState s;
  parse_ams2_packet(s, timings(1, {{0, 1}, {1, 2}}), 0);
  const auto cars = standings_of(s, 2);
  ASSERT_EQ(cars.size(), 2u);
  EXPECT_TRUE(cars[0].player);
  EXPECT_FALSE(cars[0].intervalMs);
  EXPECT_EQ(cars[1].intervalMs, 600);
  EXPECT_EQ(cars[1].name, "") << "no participants packet yet";
}

TEST(Ams2Standings, GapsFromBestLapsOutsideRaces) {
  Ams2ParserState s;
  parse_ams2_packet(s, game_state(1, 2 | (1 << 4)), 0);  // practice
  // Both splits are zero, so the interval has to come from the best laps: 81.25 s less 80 s is
  // 1250 ms.
  parse_ams2_packet(s, timings(2, {{0, 2}, {1, 1}}, 0, 0, 0), 0);
  parse_ams2_packet(s, time_stats(3, {{0, 81.25F, 0}, {1, 80, 0}}), 0);
  const auto cars = standings_of(s, 4);
  ASSERT_EQ(cars.size(), 2u);
  EXPECT_EQ(cars[0].gapMs, 0);
  EXPECT_EQ(cars[1].gapMs, 1250);
  EXPECT_EQ(cars[1].intervalMs, 1250) << "filled from the gaps";
}

TEST(Ams2Standings, ViewedParticipantOutsideTheList) {
  Ams2ParserState s;
  parse_ams2_packet(s, timings(1, {{0, 2}, {1, 1}}), 0);
  // One value below the list, the first past the 32 record slots, and the largest int8. Adding 200
  // keeps the packet numbers positive: 199, 232 and 327.
  for (std::int8_t viewed : {std::int8_t{-1}, std::int8_t{32}, std::int8_t{127}}) {
    const auto frame =
        parse_ams2_packet(s, telemetry(static_cast<std::uint32_t>(viewed + 200), viewed), 0);
    ASSERT_TRUE(frame && frame->standings);
    for (const CarStanding& car : *frame->standings) {
      EXPECT_FALSE(car.player);
      // The splits belong to the player and the car behind, so with no car marked as the player
      // they must not be given out.
      EXPECT_FALSE(car.intervalMs);
    }
    EXPECT_FALSE(frame->input.on_track);
    EXPECT_TRUE(std::isnan(value(*frame, "race.position")));
  }
}

// Each trigger of a new session, after a state that knows a field, a track, the game and
// the player's car; each must raise the counter by exactly one.
struct ResetCase {
  const char* name;
  std::function<void(Ams2ParserState&)> act;
  // Expected session_counter after `act`, counted from 0. A 0 marks a near miss that must not
  // start a session.
  std::uint64_t resets;
};

// Learning the first track, state and car must not count as a change, so the counter is still 0 on
// return. The cases depart from these values: lap 3, vehicle 2, track length 4000, telemetry
// number 5 at 10 ms.
Ams2ParserState playing() {
  Ams2ParserState s;
  parse_ams2_packet(s, game_state(1, 2 | (3 << 4)), 0);  // playing, qualifying
  parse_ams2_packet(s, race_definition(2, "Demo Circuit", "GP", 4000), 0);
  parse_ams2_packet(s, timings(3, {{0, 1, 3, 0, 2}}), 0);
  parse_ams2_packet(s, vehicle_names(4, 2, "Car A"), 0);
  parse_ams2_packet(s, telemetry(5), 10);
  return s;
}

// The default 20 ms is 10 ms after the last telemetry of playing(), which keeps the silence rule
// out of the other cases.
void feed_packet(Ams2ParserState& s, const Packet& p, double ms = 20) {
  parse_ams2_packet(s, p, ms);
}

TEST(Ams2Session, ResetTriggers) {
  // The silence rule needs both a long pause and a lower packet number. With telemetry 5 at 10 ms,
  // number 3 at 3500 ms (3490 ms later) resets, but number 9 at that time or number 3 after 2890
  // ms does not.
  const ResetCase cases[] = {
      {"silence and a lower number", [](auto& s) { feed_packet(s, telemetry(3), 3500); }, 1},
      {"silence and a higher number", [](auto& s) { feed_packet(s, telemetry(9), 3500); }, 0},
      {"lower number without silence", [](auto& s) { feed_packet(s, telemetry(3), 2900); }, 0},
      {"another track", [](auto& s) { feed_packet(s, race_definition(6, "Other", "GP")); }, 1},
      {"another track length",
       [](auto& s) { feed_packet(s, race_definition(6, "Demo Circuit", "GP", 4100)); }, 1},
      {"the same track", [](auto& s) { feed_packet(s, race_definition(6, "Demo Circuit", "GP")); },
       0},
      {"another session state", [](auto& s) { feed_packet(s, game_state(6, 2 | (5 << 4))); }, 1},
      {"formation lap to race",
       [](auto& s) {
         // Qualifying to formation lap (3 to 4) is the one reset; going on to the race (4 to 5)
         // must not add a second.
         feed_packet(s, game_state(6, 2 | (4 << 4)));
         feed_packet(s, game_state(7, 2 | (5 << 4)));
       },
       1},
      {"leaving play 2 to 1", [](auto& s) { feed_packet(s, game_state(6, 1 | (3 << 4))); }, 1},
      {"restarting 2 to 5", [](auto& s) { feed_packet(s, game_state(6, 5 | (3 << 4))); }, 1},
      {"pausing 2 to 3", [](auto& s) { feed_packet(s, game_state(6, 3 | (3 << 4))); }, 0},
      {"resuming 3 to 2",
       [](auto& s) {
         feed_packet(s, game_state(6, 3 | (3 << 4)));
         feed_packet(s, game_state(7, 2 | (3 << 4)));
       },
       0},
      {"the local lap going down",
       [](auto& s) {
         feed_packet(s, timings(6, {{0, 1, 2, 0, 2}}));
       },
       1},
      {"the local lap going up",
       [](auto& s) {
         feed_packet(s, timings(6, {{0, 1, 4, 0, 2}}));
       },
       0},
      {"another player vehicle", [](auto& s) { feed_packet(s, vehicle_names(6, 2, "Car B")); }, 1},
      {"the same player vehicle", [](auto& s) { feed_packet(s, vehicle_names(6, 2, "Car A")); }, 0},
  };
  for (const ResetCase& c : cases) {
    Ams2ParserState s = playing();
    ASSERT_EQ(s.session_counter, 0u);
    // Without a known car name, the "another player vehicle" case would not be testing a change of
    // name.
    ASSERT_EQ(s.player_vehicle_name, "Car A");
    c.act(s);
    EXPECT_EQ(s.session_counter, c.resets) << c.name;
  }
}

// The packet that reveals the restart also holds the new session's first timings. The reset has to
// come before its records are stored, or it would wipe them and the next frame would have no
// standings.
TEST(Ams2Session, LapGoingDownKeepsTheNewTimings) {
  Ams2ParserState s = playing();
  feed_packet(s, timings(6, {{0, 1, 2, 0, 2}}));
  EXPECT_EQ(s.session_counter, 1u);
  EXPECT_EQ(s.participants_changed, kStamp) << "stored again after the reset";
  EXPECT_TRUE(s.timing_data);
  ASSERT_FALSE(s.participants.empty());
  EXPECT_EQ(s.participants[0].current_lap, 2);
  const auto frame = parse_ams2_packet(s, telemetry(7), 30);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->input.session_key, "ams2:1");
  EXPECT_TRUE(frame->standings);
}

TEST(Ams2Session, LapGoingDownOutsidePlayIsNoReset) {
  Ams2ParserState s = playing();
  feed_packet(s, game_state(6, 6 | (3 << 4)));  // replay: not leaving play by the rule
  feed_packet(s, timings(7, {{0, 1, 2, 0, 2}}));
  EXPECT_EQ(s.session_counter, 0u);
}

TEST(Ams2Session, ResetForgetsTheOldSession) {
  Ams2ParserState s = playing();
  // Names and lap times are loaded first, so that the empty checks below show the reset clearing
  // them.
  feed_packet(s, participants(6, {"Me"}));
  feed_packet(s, time_stats(7, {{0, 80, 81}}));
  reset_ams2_session(s);
  EXPECT_EQ(s.session_counter, 1u);
  EXPECT_TRUE(s.participants.empty());
  EXPECT_FALSE(s.timing_data);
  EXPECT_TRUE(s.lap_change.empty());
  EXPECT_TRUE(s.driver_name.empty());
  EXPECT_TRUE(s.vehicle_name.empty());
  EXPECT_TRUE(s.best_lap_s.empty());
  EXPECT_TRUE(s.last_lap_s.empty());
  EXPECT_TRUE(s.statistics.empty());
  EXPECT_FALSE(s.player_fastest_lap_s);
  EXPECT_FALSE(s.participants_changed);
  EXPECT_EQ(s.track_name, "Demo Circuit \u2014 GP") << "only a restart forgets the track";
  EXPECT_EQ(s.player_vehicle_name, "Car A");
}

}  // namespace
}  // namespace varnell_core::games::ams2
