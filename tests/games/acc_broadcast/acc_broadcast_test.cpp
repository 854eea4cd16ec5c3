/*
 * Checks how the state gathered from ACC's broadcast becomes standings and channels, and which
 * bytes the registration request consists of. The tests fill an AccBroadcastState by hand and pass
 * in the current time, so no socket or real clock is involved. From the state, acc_car_standings
 * walks the fresh cars one by one, acc_broadcast_standings returns the list sorted by position
 * with gaps, and apply_acc_broadcast writes the result into a GameFrame. Freshness governs all of
 * it: old car updates are left out, and a silent or unregistered broadcast leaves the frame's own
 * values in place.
 */
#include "games/acc_broadcast/acc_broadcast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "games/acc_broadcast/acc_requests.h"
#include "normalized/channel_ids.h"

namespace varnell_core::games::acc_broadcast {
namespace {

using namespace std::chrono_literals;
using normalized::channel_index;

// An hour after the clock's zero point, so the instants the tests take back from it by a few
// seconds stay positive.
const SteadyTime kNow = SteadyTime{} + 1h;

// A car's update with the fields that decide order and gaps. The defaults describe a fresh car:
// 180 km/h is an even 50 m/s, and an age of 100 ms is well within the limit.
AccCarUpdate update(std::uint16_t position, std::uint16_t laps, float spline,
                    std::uint16_t speed_kmh = 180, SteadyTime at = kNow - 100ms) {
  AccCarUpdate u;
  u.position = position;
  u.laps = laps;
  u.spline_position = spline;
  u.speed_kmh = speed_kmh;
  u.updated_at = at;
  return u;
}

// A state that passes every check of a working broadcast: registered, heard from a second ago, and
// with a known track length. Tests spoil one of these at a time to see its effect.
AccBroadcastState live_state() {
  AccBroadcastState s;
  s.registered = true;
  s.last_message_at = kNow - 1s;
  s.track_length_m = 5000;
  return s;
}

// Texts are preceded by their length in two bytes, low byte first, and 250 follows as a four-byte
// integer. With both texts empty the size is 1 + 1 + 2 + 2 + 4 + 2 = 12; the two texts here add 7
// and 3.
TEST(AccRegisterRequest, WritesTheVersion4RegistrationDatagram) {
  const auto datagram = acc_register_request("Varnell", "pwd");
  const std::vector<std::uint8_t> expected = {1, 4, 7,   0,   'V', 'a', 'r', 'n', 'e', 'l', 'l',
                                              3, 0, 'p', 'w', 'd', 250, 0,   0,   0,   0,   0};
  EXPECT_EQ(datagram, expected);
  EXPECT_EQ(acc_register_request("", "").size(), 12u);
  // Lengths count UTF-8 bytes, not characters.
  const auto accented = acc_register_request("é", "");
  EXPECT_EQ(accented[2], 2);
  EXPECT_EQ(accented.size(), 14u);
}

// The leader's progress is 10.5 laps and the others' 10.25, so both are 0.25 × 5000 = 1250 m
// behind. At 50 m/s that takes 25 s. The car at 30 km/h is reckoned at 60 km/h, 16.7 m/s, giving
// 75 s; without that floor a nearly stopped car would get an endless gap.
TEST(AccBroadcastStandings, GapsFromTheDistanceBehindTheLeaderAtTheCarsSpeed) {
  auto state = live_state();
  state.cars[7] = update(1, 10, 0.50f);
  state.cars[3] = update(3, 10, 0.25f, 180);  // 1250 m at 50 m/s
  state.cars[9] = update(2, 10, 0.25f, 30);   // 30 km/h counts as 60 km/h
  state.race = RaceFlag::Race;
  const auto cars = acc_broadcast_standings(state, kNow);
  ASSERT_TRUE(cars);
  ASSERT_EQ(cars->size(), 3u);
  EXPECT_EQ((*cars)[0].gapMs, 0.0);
  // The list follows the position, not the car index, so car 9 comes before car 3 even though its
  // gap is the larger one.
  EXPECT_EQ((*cars)[1].position, 2u);
  EXPECT_EQ((*cars)[1].gapMs, 75000.0);
  EXPECT_EQ((*cars)[2].gapMs, 25000.0);
}

// No car holds position 1, so a race has no reference to measure from and the gaps stay empty
// instead of showing a false 0. Outside a race they are differences between best laps: 101,234 -
// 100,000 = 1,234 ms.
TEST(AccBroadcastStandings, WithoutALeaderGapsStayNoneInRacesAndComeFromBestLapsInPractice) {
  auto state = live_state();
  state.cars[1] = update(2, 4, 0.5f);
  state.cars[2] = update(3, 4, 0.4f);
  state.cars[1].best_lap_ms = 100000;
  state.cars[2].best_lap_ms = 101234;
  state.race = RaceFlag::Race;
  auto race = acc_broadcast_standings(state, kNow);
  EXPECT_EQ((*race)[0].gapMs, std::nullopt);
  EXPECT_EQ((*race)[1].gapMs, std::nullopt);
  state.race = RaceFlag::NotRace;
  auto practice = acc_broadcast_standings(state, kNow);
  EXPECT_EQ((*practice)[0].gapMs, 0.0);
  EXPECT_EQ((*practice)[1].gapMs, 1234.0);
  EXPECT_EQ((*practice)[1].intervalMs, 1234.0);
}

// Position, laps and times come from a car's update; name, team and number come from its entry.
// The update decides whether a car is listed at all.
TEST(AccBroadcastStandings, FillsEachCarFromItsUpdateAndEntry) {
  auto state = live_state();
  state.focused_car = 4;
  // A spline position outside 0..1 is clamped in the result: 1.5 gives 1 here, and the -0.1 of the
  // other car gives 0.
  state.cars[4] = update(1, 12, 1.5f);
  state.cars[4].last_lap_ms = 101500;
  state.cars[4].world_x = -12.5f;
  state.cars[4].world_z = 300.25f;
  state.cars[4].in_pit = 1;
  state.cars[5] = update(2, 12, -0.1f);
  state.entries[4] = {"Ana Lima", "Team Verde", 77};
  state.entries[5] = {"Bo Berg", std::string(), -3};
  state.entries[6] = {"Nobody", std::nullopt, 1};  // entry without an update: not listed
  const auto cars = *acc_broadcast_standings(state, kNow);
  ASSERT_EQ(cars.size(), 2u);
  const model::CarStanding& a = cars[0];
  EXPECT_EQ(a.name, "Ana Lima");
  EXPECT_EQ(a.team, "Team Verde");
  EXPECT_EQ(a.number, "77");
  EXPECT_EQ(a.laps, 12u);
  EXPECT_EQ(a.lapFraction, 1.0f);
  EXPECT_EQ(a.lastLapMs, 101500.0);
  EXPECT_EQ(a.bestLapMs, std::nullopt);
  EXPECT_EQ(a.x, -12.5f);
  EXPECT_EQ(a.z, 300.25f);
  EXPECT_TRUE(a.inPit);
  // The focused car is the one marked as the player's.
  EXPECT_TRUE(a.player);
  EXPECT_FALSE(a.out);
  const model::CarStanding& b = cars[1];
  EXPECT_EQ(b.team, std::nullopt);  // an empty team name is none
  EXPECT_EQ(b.number, "-3");
  EXPECT_EQ(b.lapFraction, 0.0f);
  EXPECT_FALSE(b.player);
  EXPECT_FALSE(b.inPit);
  EXPECT_EQ(b.classPosition, std::nullopt);
}

// An update may arrive before its entry. The car is shown at once, nameless, so that the list and
// the car count do not lag behind.
TEST(AccBroadcastStandings, CarWithoutEntryIsListedWithAnEmptyName) {
  auto state = live_state();
  state.cars[2] = update(1, 1, 0.1f);
  const auto cars = *acc_broadcast_standings(state, kNow);
  ASSERT_EQ(cars.size(), 1u);
  EXPECT_EQ(cars[0].name, "");
  EXPECT_EQ(cars[0].team, std::nullopt);
  EXPECT_EQ(cars[0].number, std::nullopt);
}

// The cursor yields one car per call without building a list, so its order is that of the car
// index and not of the position. Car 5 was updated 6 s ago and is passed over.
TEST(AccBroadcastStandings, CursorWalksFreshCarsInCarIndexOrder) {
  auto state = live_state();
  state.cars[9] = update(1, 3, 0.9f);
  state.cars[2] = update(2, 3, 0.1f);
  state.cars[5] = update(3, 3, 0.2f, 180, kNow - 6s);
  auto cursor = acc_car_standings(state, kNow);
  // 0.9f widened to double is not the double 0.9, so the expected value has to take the same route
  // through float to match exactly.
  EXPECT_EQ(cursor.leader_progress, 3.0 + static_cast<double>(0.9f));
  auto first = next_acc_car_standing(cursor);
  auto second = next_acc_car_standing(cursor);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->position, 2u);  // car index 2 comes before 9
  EXPECT_EQ(second->position, 1u);
  // An empty result marks the end of the walk.
  EXPECT_FALSE(next_acc_car_standing(cursor));
}

// The frame starts with a car count of 20 and one text. The count is replaced by the number of
// fresh cars, the text is kept, and the broadcast's own status is added behind it.
TEST(ApplyAccBroadcast, FreshBroadcastReplacesStandingsCountAndWeather) {
  auto state = live_state();
  state.rain_level = 35.0;
  // An infinite wetness must not reach the frame; the channel stays absent.
  state.track_wetness = std::numeric_limits<double>::infinity();
  state.cars[1] = update(1, 2, 0.5f);
  state.cars[2] = update(2, 2, 0.4f);
  state.cars[3] = update(3, 2, 0.3f, 180, kNow - 6s);  // stale: left out and not counted
  state.cars[4] = update(4, 2, 0.2f);
  state.cars[4].updated_at.reset();  // no instant: left out too
  GameFrame frame;
  frame.values[channel_index("race.carCount")] = 20;
  frame.meta.emplace_back("vehicle.carName", "Ferrari 296 GT3");
  apply_acc_broadcast(state, frame, kNow);
  ASSERT_EQ(frame.meta.size(), 2u);
  EXPECT_EQ(frame.meta[1], (TextChannel{"acc.broadcasting", "on"}));
  ASSERT_TRUE(frame.standings);
  EXPECT_EQ(frame.standings->size(), 2u);
  EXPECT_EQ(frame.values[channel_index("race.carCount")], 2.0);
  EXPECT_EQ(frame.values[channel_index("weather.rain")], 35.0);
  EXPECT_TRUE(std::isnan(frame.values[channel_index("weather.trackWetness")]));
}

// Cars that were heard from but have gone stale are different from no cars at all: the broadcast
// still owns the standings, so its empty list replaces the three old rows.
TEST(ApplyAccBroadcast, EveryUpdateStaleGivesAnEmptyListAndCountZero) {
  auto state = live_state();
  state.cars[1] = update(1, 2, 0.5f, 180, kNow - 6s);
  GameFrame frame;
  frame.standings = std::vector<model::CarStanding>(3);
  apply_acc_broadcast(state, frame, kNow);
  ASSERT_TRUE(frame.standings);
  EXPECT_TRUE(frame.standings->empty());
  EXPECT_EQ(frame.values[channel_index("race.carCount")], 0.0);
  EXPECT_TRUE(std::isnan(frame.values[channel_index("weather.rain")]));
}

// While no car update has ever come in, the broadcast has nothing to say about the cars, and the
// frame's standings and count stay. The weather is applied regardless, as it does not depend on
// them.
TEST(ApplyAccBroadcast, NoCarUpdatesKeepsTheSharedMemoryStandings) {
  auto state = live_state();
  state.rain_level = 10.0;
  GameFrame frame;
  frame.standings = std::vector<model::CarStanding>(3);
  frame.values[channel_index("race.carCount")] = 3;
  apply_acc_broadcast(state, frame, kNow);
  EXPECT_EQ(frame.standings->size(), 3u);
  EXPECT_EQ(frame.values[channel_index("race.carCount")], 3.0);
  EXPECT_EQ(frame.values[channel_index("weather.rain")], 10.0);
}

// Any one of three faults switches the broadcast off: too long a silence, no registration, or no
// message so far.
TEST(ApplyAccBroadcast, SilentOrUnregisteredBroadcastIsOffAndChangesNothingElse) {
  AccBroadcastState silent = live_state();
  // Exactly 5 s already counts as silent: a message has to be younger than that.
  silent.last_message_at = kNow - 5s;
  AccBroadcastState unregistered = live_state();
  unregistered.registered = false;
  AccBroadcastState never_heard = live_state();
  never_heard.last_message_at.reset();
  for (AccBroadcastState* state : {&silent, &unregistered, &never_heard}) {
    // Rain and a fresh car are present in the state, so the unchanged frame shows that the status
    // check comes before any use of them.
    state->rain_level = 50.0;
    state->cars[1] = update(1, 2, 0.5f);
    GameFrame frame;
    frame.standings = std::vector<model::CarStanding>(4);
    frame.values[channel_index("weather.rain")] = 12.0;
    apply_acc_broadcast(*state, frame, kNow);
    ASSERT_EQ(frame.meta.size(), 1u);
    EXPECT_EQ(frame.meta[0], (TextChannel{"acc.broadcasting", "off"}));
    EXPECT_EQ(frame.standings->size(), 4u);
    EXPECT_EQ(frame.values[channel_index("weather.rain")], 12.0);
    EXPECT_TRUE(std::isnan(frame.values[channel_index("race.carCount")]));
  }
}

}  // namespace
}  // namespace varnell_core::games::acc_broadcast
