/*
 * Feeds lap fractions and lap times to a SectorTracker and checks the sector times it derives,
 * then does the same for a reference lap and for the channels of a full session. advance closes
 * the sectors whose boundary the fraction has passed, finish_sector_lap closes the last one and
 * returns the lap's times, and rewind_sector_lap reopens sectors. The last and best times outlive
 * both a rewind and a lap end, so the calls in a test build on each other.
 */
#include "session/live/sectors.h"

#include <gtest/gtest.h>

#include <cmath>

#include "live_session_harness.h"
#include "session/live/snapshot.h"

namespace varnell_test {
namespace {

using session::live::SectorTracker;
using Times = std::vector<std::optional<double>>;

TEST(SectorTracker, BoundariesAreCleanedAndSorted) {
  struct Case {
    std::vector<double> in, out;
    const char* why;
  } cases[] = {
      {{0.66, 0.33, 1.2, 0, -1}, {0.33, 0.66}, "outside (0, 1) dropped, sorted"},
      {{NAN, 0.5, 0.5, 1}, {0.5, 0.5}, "NaN dropped, equal values kept"},
      {{}, {}, "no boundaries: one sector"},
  };
  for (const Case& c : cases) {
    SectorTracker t;
    t.set_sector_boundaries(c.in);
    EXPECT_EQ(t.boundaries(), c.out) << c.why;
    EXPECT_EQ(t.sector_count(), c.out.size() + 1) << c.why;
    EXPECT_EQ(t.sector_snapshot().best.size(), c.out.size() + 1) << c.why;
  }
}

TEST(SectorTracker, RewindClearsTheSectorsAfterTheNewTime) {
  SectorTracker t;
  t.set_sector_boundaries({1.0 / 3, 2.0 / 3});
  t.advance(0.34, 30'000, true);
  t.advance(0.67, 61'000, true);
  // The second sector ended at 61'000, after the new time, so it is open again. The first ended at
  // 30'000, before it, so it stays and marks where the current sector starts.
  t.rewind_sector_lap(45'000);
  EXPECT_EQ(t.current_sector(), 1u);
  EXPECT_EQ(t.sector_start_ms(), 30'000);
  // The last and best times keep what the cleared crossing set.
  EXPECT_EQ(t.sector_snapshot().last, (Times{30'000, 31'000, std::nullopt}));
  EXPECT_EQ(t.sector_snapshot().best, (Times{30'000, 31'000, std::nullopt}));
  // Driven again: the lap's times come from the rewound state.
  t.advance(0.67, 62'000, true);
  // The second sector now takes 62'000 - 30'000 = 32'000. Its best stays 31'000, set by the
  // crossing that was rewound.
  EXPECT_EQ(t.finish_sector_lap(90'000, true), (Times{30'000, 32'000, 28'000}));
  EXPECT_EQ(t.sector_snapshot().best, (Times{30'000, 31'000, 28'000}));
  // A rewind past every completed sector changes nothing.
  t.advance(0.4, 20'000, true);
  t.rewind_sector_lap(25'000);
  EXPECT_EQ(t.current_sector(), 1u);
  EXPECT_EQ(t.sector_start_ms(), 20'000);
}

TEST(SectorTracker, EqualBoundariesSkipTheSectorBetween) {
  SectorTracker t;
  t.set_sector_boundaries({0.5, 0.5});
  // One step passes both boundaries at the same moment. The sector between them would last 0 ms,
  // so it is left absent.
  t.advance(0.6, 40'000, true);
  EXPECT_EQ(t.current_sector(), 2u);
  EXPECT_EQ(t.finish_sector_lap(90'000, true), (Times{40'000, std::nullopt, 50'000}));
  // Despite its name this holds a duration, here the last sector's 90'000 - 40'000, and not the
  // time of the crossing.
  EXPECT_EQ(t.last_crossing_ms(), 50'000);
}

TEST(SectorTracker, PartialLapSetsNoBestAndAnUnfinishedLapLeavesTheRestAbsent) {
  SectorTracker t;
  t.set_sector_boundaries({1.0 / 3, 2.0 / 3});
  t.advance(0.5, 30'000, /*best_allowed=*/false);
  // 0.5 is past the first boundary but not the second. The 40'000 ms left over cannot be split
  // between two sectors, so neither gets a time.
  EXPECT_EQ(t.finish_sector_lap(70'000, false), (Times{30'000, std::nullopt, std::nullopt}));
  EXPECT_EQ(t.sector_snapshot().last, (Times{30'000, std::nullopt, std::nullopt}));
  EXPECT_EQ(t.sector_snapshot().best, (Times(3, std::nullopt)));
  EXPECT_EQ(t.current_sector(), 0u);
  EXPECT_EQ(t.last_crossing_ms(), 30'000);  // across the lap start
}

TEST(SectorTracker, ReferenceTimesNeedOnePerSector) {
  SectorTracker t;
  t.set_sector_boundaries({0.5});
  t.set_reference_sector_times({1.0, 2.0});
  EXPECT_EQ(t.reference_time_ms(1), 2.0);
  // One time for two sectors does not fit, and the earlier pair is dropped rather than kept.
  t.set_reference_sector_times({1.0});
  EXPECT_EQ(t.sector_snapshot().reference, (Times(2, std::nullopt)));
}

// Reference sector times from a reference path only: a 1,000 m straight driven in 100 s.
TEST(ReferenceSectorTimes, FromThePathAndAbsentOutsideIt) {
  Harness h;
  session::live::ReferenceLap r;
  r.path = track::geometry::track_line_lengths({{0, 0}, {500, 0}, {1'000, 0}});
  r.times = {0, 40'000, 90'000};
  // The lap time is longer than the last point's 90'000, which shows that the last sector runs to
  // the lap time: 100'000 - 40'000 = 60'000.
  r.time_ms = 100'000;
  h.s.reference.lap = r;
  struct Case {
    std::vector<double> boundaries;
    Times reference;
    const char* why;
  } cases[] = {
      {{0.25, 0.5}, {20'000, 20'000, 60'000}, "interpolated on the path, last to the lap time"},
      {{}, {100'000}, "one sector: the lap time"},
  };
  for (const Case& c : cases) {
    h.s.sector_tracker.set_sector_boundaries(c.boundaries);
    session::live::compute_reference_sector_times(h.s);
    EXPECT_EQ(h.s.sector_tracker.sector_snapshot().reference, c.reference) << c.why;
  }
  // A boundary before the path's timed range (a path that starts 100 m in): the two
  // sectors that meet there are absent.
  h.s.reference.lap->path.cumulative = {100, 500, 1'000};
  // 0.05 of 1'000 m is 50 m, before the first point at 100 m, so this crossing has no time. The
  // last sector needs just the boundary at 500 m, which has one.
  h.s.sector_tracker.set_sector_boundaries({0.05, 0.5});
  session::live::compute_reference_sector_times(h.s);
  EXPECT_EQ(h.s.sector_tracker.sector_snapshot().reference,
            (Times{std::nullopt, std::nullopt, 100'000 - 40'000}));
  // Without a reference, all absent.
  h.s.reference.lap.reset();
  session::live::compute_reference_sector_times(h.s);
  EXPECT_EQ(h.s.sector_tracker.sector_snapshot().reference, (Times(3, std::nullopt)));
}

// The sector channels through the per-frame update with a reference lap on the circle.
TEST(SectorChannels, FollowTheLapProgress) {
  Harness h;
  h.drive(1, 0, 6'000, 6'000);
  h.in.lap_count = 2;
  h.in.current_lap_ms = 0;
  h.in.last_lap_ms = 6'000;
  h.frame();
  ASSERT_TRUE(h.s.reference.lap);
  EXPECT_TRUE(std::isnan(h.value("timing.theoreticalBest")));
  h.drive(2, 0, 2'500, 6'000);
  // 2'500 / 6'000 = 0.42 lies in the second third. The channel counts sectors from 1, the tracker
  // from 0.
  EXPECT_EQ(h.value("timing.sector"), 2);
  // A crossing is seen on a frame, up to 16.7 ms late, hence the tolerance of 20.
  EXPECT_NEAR(h.value("timing.lastSectorTime"), 2'000, 20);
  EXPECT_NEAR(h.value("timing.sectorTime"), 500, 20);
  EXPECT_NEAR(h.value("timing.sectorDelta"), 0, 20);
  EXPECT_TRUE(std::isnan(h.value("timing.bestSectorTime")));  // sector 2 has no best yet
  h.drive(2, 2'500, 6'000, 6'000);
  h.in.lap_count = 3;
  h.in.current_lap_ms = 0;
  h.in.last_lap_ms = 6'001;
  h.frame();
  const auto& times = h.s.laps.back().summary.sectorTimes;
  ASSERT_EQ(times.size(), 3u);
  double sum = 0;
  // An absent sector turns the sum into NaN, so the check below fails instead of passing over a
  // gap.
  for (const auto& t : times) sum += t.value_or(NAN);
  EXPECT_NEAR(sum, 6'000, 20);
  // Lap 2 is the one lap here with a full set of sector times, so the sum of the bests equals its
  // own sum.
  EXPECT_NEAR(h.value("timing.theoreticalBest"), sum, 1e-6);
  EXPECT_EQ(h.value("timing.bestSectorTime"), *times[0]);  // lap 3 is in sector 1
}

}  // namespace
}  // namespace varnell_test
