/*
 * Checks the step that turns a raw list of cars into finished standings, without any game packets.
 * finish_standings sorts the cars by position, then settles each gap to the leader, and fills
 * missing intervals from those gaps, so a wrong gap also shows up as a wrong interval. The
 * RaceFlag decides whether gaps come from the game or from best laps.
 */
#include "games/finish_standings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace varnell_core::games {
namespace {

// Interval and laps down keep their defaults; a test that needs them sets them afterwards.
model::CarStanding car(std::uint32_t position, std::optional<double> best = std::nullopt,
                       std::optional<double> gap = std::nullopt) {
  model::CarStanding c;
  c.position = position;
  c.name = "P" + std::to_string(position);
  c.bestLapMs = best;
  c.gapMs = gap;
  return c;
}

std::vector<std::uint32_t> positions(const std::vector<model::CarStanding>& cars) {
  std::vector<std::uint32_t> out;
  for (const auto& c : cars) out.push_back(c.position);
  return out;
}

TEST(FinishStandings, SortsStablyWithUnknownPositionsLast) {
  auto cars = finish_standings({car(3), car(0), car(1), car(2)}, RaceFlag::Race);
  EXPECT_EQ(positions(cars), (std::vector<std::uint32_t>{1, 2, 3, 0}));

  // Renaming the first car of each equal pair makes them distinguishable, so an unstable sort
  // would show.
  std::vector<model::CarStanding> ties = {car(0), car(2), car(0), car(2)};
  ties[0].name = "first unknown";
  ties[1].name = "first 2";
  auto sorted = finish_standings(ties, RaceFlag::Race);
  EXPECT_EQ(sorted[0].name, "first 2");
  EXPECT_EQ(sorted[2].name, "first unknown");
  EXPECT_TRUE(finish_standings({}, RaceFlag::NotRace).empty());
}

TEST(FinishStandings, PracticeGapsComeFromBestLapsAndIntervalsFollow) {
  // P2's gap of 7 gives way to 90,500 - 90,000 = 500.
  auto cars = finish_standings({car(3), car(2, 90500.0, 7.0), car(1, 90000.0)}, RaceFlag::NotRace);
  EXPECT_EQ(cars[0].gapMs, 0.0);
  EXPECT_EQ(cars[1].gapMs, 500.0);
  EXPECT_EQ(cars[2].gapMs, std::nullopt);  // no best lap: the game's gap is dropped too
  EXPECT_EQ(cars[0].intervalMs, std::nullopt);
  EXPECT_EQ(cars[1].intervalMs, 500.0);
  EXPECT_EQ(cars[2].intervalMs, std::nullopt);
}

TEST(FinishStandings, DerivedGapsAreNeverNegativeAndNeedALeaderBestLap) {
  // The leader's best lap is the slower one here: 90,000 - 91,000 = -1,000, raised to 0.
  auto faster = finish_standings({car(1, 91000.0), car(2, 90000.0)}, RaceFlag::NotRace);
  EXPECT_EQ(faster[1].gapMs, 0.0);
  // A NaN best lap must also end as 0 and not spread into the gap.
  auto nan = finish_standings({car(1, 90000.0), car(2, std::numeric_limits<double>::quiet_NaN())},
                              RaceFlag::NotRace);
  EXPECT_EQ(nan[1].gapMs, 0.0);
  // Without the leader's best lap there is nothing to subtract from, and P2's own 1,200 is not
  // used instead.
  auto no_leader = finish_standings({car(1), car(2, 90000.0, 1200.0)}, RaceFlag::NotRace);
  EXPECT_EQ(no_leader[0].gapMs, std::nullopt);
  EXPECT_EQ(no_leader[1].gapMs, std::nullopt);
}

TEST(FinishStandings, RacesAndUnknownSessionsWithGameGapsKeepTheGameGaps) {
  for (RaceFlag flag : {RaceFlag::Race, RaceFlag::Unknown}) {
    // Derived gaps would be 0 for P2 and 5,000 for P3, so both expectations fail if best laps are
    // used. P2's 1,500 is the positive gap that settles the unknown session.
    auto cars =
        finish_standings({car(1, 90000.0, 0.0), car(2, 89000.0, 1500.0), car(3, 95000.0)}, flag);
    EXPECT_EQ(cars[1].gapMs, 1500.0);
    EXPECT_EQ(cars[2].gapMs, std::nullopt);
    EXPECT_EQ(cars[1].intervalMs, 1500.0);
    EXPECT_EQ(cars[2].intervalMs, std::nullopt);
  }
  // Unknown session and no positive gap: derived as in practice.
  auto unknown = finish_standings({car(1, 90000.0, 0.0), car(2, 90250.0)}, RaceFlag::Unknown);
  EXPECT_EQ(unknown[1].gapMs, 250.0);
  // A race without gaps stays without them.
  auto race = finish_standings({car(1, 90000.0), car(2, 90250.0)}, RaceFlag::Race);
  EXPECT_EQ(race[1].gapMs, std::nullopt);
}

TEST(FinishStandings, IntervalsOnlyBetweenCarsOnTheSameLapAndNeverOverwritten) {
  std::vector<CarStanding> cars = {car(1, {}, 0.0), car(2, {}, 3000.0), car(3, {}, 2000.0),
                                   car(4, {}, 9000.0), car(5, {}, 9500.0)};
  cars[1].lapsDown = 0;  // same as a missing value
  cars[3].lapsDown = 1;
  cars[4].lapsDown = 1;
  cars[4].intervalMs = 42.0;
  // P5 is on the same lap as P4, so a filled interval would be 9,500 - 9,000 = 500.
  auto done = finish_standings(cars, RaceFlag::Race);
  EXPECT_EQ(done[1].intervalMs, 3000.0);
  EXPECT_EQ(done[2].intervalMs, 0.0);           // gap below the car ahead's: not negative
  EXPECT_EQ(done[3].intervalMs, std::nullopt);  // a lap down on the car ahead
  EXPECT_EQ(done[4].intervalMs, 42.0);          // the game's interval stays
}

}  // namespace
}  // namespace varnell_core::games
