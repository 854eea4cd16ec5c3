/*
 * Checks the calls made when a lap ends. engineer_lap_calls takes the queue state, the lap
 * summary, the channel values and the standings, updates the lap history in the state and appends
 * clips to q.pending. No frames run after arm(), so nothing leaves the queue and no spacing
 * applies; queued() reads the clips and empties the list, which separates one lap's calls from the
 * next. The state must be armed first, or a lap is merely counted. GapTrend is also tested on its
 * own.
 */
#include <gtest/gtest.h>

#include <map>

#include "engineer/rules/engineer_rules.h"
#include "rules_run.h"

namespace varnell_core::engineer::rules {
namespace {

using Ids = std::vector<std::string>;
using session::records::LapSummary;

// Builds a valid lap. Several tests pass the same number for every lap, since the history follows
// the order of the calls.
LapSummary lap(std::int32_t number, double time_ms,
               std::vector<std::optional<double>> sectors = {}) {
  LapSummary l;
  l.number = number;
  l.timeMs = time_ms;
  l.valid = true;
  l.sectorTimes = std::move(sectors);
  return l;
}

// The clips the lap calls queued (in queue order), then the queue emptied.
Ids queued(RulesRun& run) {
  Ids out;
  // The ids are copied into strings before the queue is cleared.
  for (const auto& p : run.q.pending) out.emplace_back(queue::clip_spec(p.clip).id);
  run.q.pending.clear();
  return out;
}

// An armed engineer; the start call left.
RulesRun armed_run() {
  RulesRun run;
  run.arm();
  return run;
}

TEST(EngineerLapCalls, RaceDistanceCalls) {
  struct Case {
    double total;
    std::map<std::int32_t, Ids> calls;  // after lap N, the calls queued
  };
  // The halfway call comes after lap 5 of 10 and lap 3 of 6, and a race of 5 laps has none. The
  // call for the last lap comes one lap before the end. A lap missing from the map must queue
  // nothing.
  const Case cases[] = {
      {10, {{5, {"volta_11"}}, {9, {"volta_10"}}, {10, {"final_01"}}}},
      {5, {{4, {"volta_10"}}, {5, {"final_01"}}}},
      {6, {{3, {"volta_11"}}, {5, {"volta_10"}}, {6, {"final_01"}}}},
  };
  for (const auto& c : cases) {
    RulesRun run = armed_run();
    run.set("timing.totalLaps", c.total);
    for (std::int32_t n = 1; n <= static_cast<std::int32_t>(c.total); ++n) {
      // Times alternate between 91 s and 90 s. The best lap falls on lap 2, too early for a
      // best-lap call, and is only equalled later, so no other lap call mixes in.
      engineer_lap_calls(run.q, lap(n, 90'000 + 1'000.0 * (n % 2)), run.v, {});  // not consistent
      Ids expected;
      if (auto it = c.calls.find(n); it != c.calls.end()) expected = it->second;
      EXPECT_EQ(queued(run), expected) << c.total << " laps, lap " << n;
    }
    EXPECT_TRUE(run.q.finished);
  }
}

TEST(EngineerLapCalls, GoodStartFromTheGrid) {
  struct Case {
    double grid, position;
    bool call;
  };
  // Holding the grid place counts as a good start, so 3 to 3 calls and 2 to 3 does not.
  for (const Case c : {Case{5, 3, true}, Case{2, 3, false}, Case{3, 3, true}}) {
    RulesRun run;
    run.set("session.startingGridPosition", c.grid);
    run.set("race.position", c.position);
    run.arm();
    engineer_lap_calls(run.q, lap(1, 95'000), run.v, {});
    EXPECT_EQ(queued(run), c.call ? Ids{"largada_02"} : Ids{}) << c.grid;
  }
}

TEST(EngineerLapCalls, ImprovingRunNeedsEachLapMoreThan150MsFaster) {
  struct Case {
    std::vector<double> times;
    bool call;
  };
  // The steps are 200 and 200 ms in the first case, 100 and 300 ms in the second. The total gain
  // is the same, so the short first step alone prevents the call.
  for (const Case& c :
       {Case{{92'000, 91'800, 91'600}, true}, Case{{92'000, 91'900, 91'600}, false}}) {
    RulesRun run = armed_run();
    // A best of 90 s keeps all of these laps from being a new best, which would take the place of
    // this call.
    run.q.best_lap_ms = 90'000;
    int n = 1;
    for (const double t : c.times) engineer_lap_calls(run.q, lap(n++, t), run.v, {});
    const Ids all = queued(run);
    EXPECT_EQ(std::count(all.begin(), all.end(), "volta_12"), c.call ? 1 : 0) << c.times[1];
  }
}

TEST(EngineerLapCalls, FourConsistentLapsSkipTheSlowLapCheck) {
  RulesRun run = armed_run();
  run.q.laps_completed = 10;
  run.q.best_lap_ms = 90'000;
  for (const double t : {90'400.0, 90'500.0, 90'300.0})
    engineer_lap_calls(run.q, lap(1, t), run.v, {});
  EXPECT_EQ(queued(run), Ids{});
  // The fourth lap completes the set: all four lie within 200 ms of each other and at most 0.6 %
  // off the best.
  engineer_lap_calls(run.q, lap(1, 90'500), run.v, {});
  EXPECT_EQ(queued(run), Ids{"volta_04"});
  // A lap 3.1 % off: slow; the consistency test fails with it among the four.
  engineer_lap_calls(run.q, lap(1, 92'790), run.v, {});
  EXPECT_EQ(queued(run), Ids{"volta_03"});
}

TEST(EngineerLapCalls, BestLapFromTheThirdLapByTheStandings) {
  model::CarStanding me;
  me.player = true;
  // Faster than any lap driven below. The player's own row must be skipped in the comparison, or
  // volta_02 could not come.
  me.bestLapMs = 80'000;
  model::CarStanding other_no_best;
  model::CarStanding other_faster;
  other_faster.bestLapMs = 85'000;
  struct Case {
    std::vector<model::CarStanding> standings;
    double position;
    std::vector<Ids> calls;  // per lap
    const char* why;
  };
  // volta_02 needs a race position and standings in which no other car has a faster lap. Empty
  // standings prove nothing, so the plain volta_01 is used. The laps also improve by a second each
  // time, yet the best-lap call is the only one queued.
  const Case cases[] = {
      {{me, other_no_best}, 4, {{}, {}, {"volta_02"}}, "rows, but no other best"},
      {{}, 4, {{}, {}, {"volta_01"}}, "empty standings"},
      {{me, other_faster}, 4, {{}, {}, {"volta_01"}}, "another car is faster"},
      {{me, other_no_best}, normalized::kAbsent, {{}, {}, {"volta_01"}}, "not a race"},
  };
  for (const auto& c : cases) {
    RulesRun run = armed_run();
    run.set("race.position", c.position);
    const double times[] = {92'000, 91'000, 90'000};
    for (std::size_t i = 0; i < 3; ++i) {
      engineer_lap_calls(run.q, lap(static_cast<std::int32_t>(i + 1), times[i]), run.v,
                         c.standings);
      EXPECT_EQ(queued(run), c.calls[i]) << c.why << ", lap " << i + 1;
    }
    EXPECT_EQ(run.q.best_lap_ms, 90'000);
  }
}

TEST(EngineerLapCalls, InvalidLapIsCalledAndNeverABest) {
  RulesRun run = armed_run();
  engineer_lap_calls(run.q, lap(1, 95'000), run.v, {});
  // At 80 s this would be a clear best if its validity were not checked; it must stay out of both
  // the best and the lap times.
  LapSummary off = lap(2, 80'000);
  off.valid = false;
  off.offTrackEvents = 1;
  engineer_lap_calls(run.q, off, run.v, {});
  EXPECT_EQ(queued(run), Ids{"volta_09"});
  off.offTrackEvents = 0;  // invalid for no stated reason: silent
  engineer_lap_calls(run.q, off, run.v, {});
  EXPECT_EQ(queued(run), Ids{});
  EXPECT_EQ(run.q.best_lap_ms, 95'000);
  EXPECT_EQ(run.q.lap_times, std::vector<double>{95'000});
  LapSummary untimed = lap(4, normalized::kAbsent);
  engineer_lap_calls(run.q, untimed, run.v, {});
  EXPECT_EQ(run.q.best_lap_ms, 95'000);
}

TEST(EngineerLapCalls, SlowSectorTwiceInARowAndInterrupted) {
  struct Case {
    std::vector<double> sector2;  // after a first lap of 30 s
    int calls;
  };
  // Half a second over the best sector counts as slow and 0.3 s does not. The middle lap of the
  // second case sets the count back to 0, so it ends at 1, while the call itself clears it in the
  // first case.
  for (const Case& c : {Case{{30'500, 30'500}, 1}, Case{{30'500, 30'300, 30'500}, 0}}) {
    RulesRun run = armed_run();
    engineer_lap_calls(run.q, lap(1, 90'000, {30'000, 30'000, 30'000}), run.v, {});
    for (const double s : c.sector2)
      engineer_lap_calls(run.q, lap(2, 90'000, {30'000, s, 30'000}), run.v, {});
    const Ids all = queued(run);
    EXPECT_EQ(std::count(all.begin(), all.end(), "volta_06"), c.calls) << c.sector2.size();
    EXPECT_EQ(run.q.slow_sector_counts[1], c.calls ? 0u : 1u);
  }
}

TEST(EngineerLapCalls, FasterSectorFromTheThirdLap) {
  RulesRun run = armed_run();
  // A missing sector and a sector of 0 both leave no best. The later laps carry one sector only,
  // and the other two entries must survive that.
  engineer_lap_calls(run.q, lap(1, 90'000, {30'000, std::nullopt, 0}), run.v, {});
  engineer_lap_calls(run.q, lap(2, 90'000, {29'800}), run.v, {});
  EXPECT_EQ(queued(run), Ids{});  // second lap: too early
  engineer_lap_calls(run.q, lap(3, 90'000, {29'600}), run.v, {});
  EXPECT_EQ(queued(run), Ids{"volta_08"});
  EXPECT_EQ(run.q.best_sectors,
            (std::vector<std::optional<double>>{29'600, std::nullopt, std::nullopt}));
}

TEST(EngineerLapCalls, ClosingGapOnceUntilItOpensBeyondTwoAndAHalfSeconds) {
  RulesRun run = armed_run();
  run.set("race.position", 4);
  const auto gap_lap = [&](double gap) {
    run.set("race.gapAhead", gap);
    engineer_lap_calls(run.q, lap(1, 90'000), run.v, {});
    // Equal lap times bring other calls as well, so only this clip is counted.
    const Ids all = queued(run);
    return std::count(all.begin(), all.end(), "posicao_05");
  };
  EXPECT_EQ(gap_lap(1'900), 0);
  EXPECT_EQ(gap_lap(1'500), 0);
  // The gap fell by 400 and then by exactly 300 ms, which is enough over three laps.
  EXPECT_EQ(gap_lap(1'200), 1);
  EXPECT_EQ(gap_lap(900), 0);  // latched
  EXPECT_EQ(gap_lap(600), 0);
  EXPECT_EQ(gap_lap(2'600), 0);  // the latch opens
  EXPECT_EQ(gap_lap(1'900), 0);
  // The 2'600 that opened the latch also counts as the first of three gaps: 2'600, 1'900, 1'200.
  EXPECT_EQ(gap_lap(1'200), 1);
}

TEST(GapTrend, AbsentGapEmptiesTheHistoryButKeepsTheLatch) {
  GapTrend trend;
  EXPECT_FALSE(gap_trend_update(trend, true, 1'900));
  EXPECT_FALSE(gap_trend_update(trend, true, 1'500));
  EXPECT_FALSE(gap_trend_update(trend, false, 0));
  EXPECT_EQ(trend.count, 0);
  // Without the emptied history this would be the third closing gap and a call.
  EXPECT_FALSE(gap_trend_update(trend, true, 1'200));
  trend.latched = true;
  // A negative gap does not open the latch, although the gap is passed as present.
  EXPECT_FALSE(gap_trend_update(trend, true, -5));
  EXPECT_TRUE(trend.latched);
  // Closing by under 300 ms a lap: no call.
  GapTrend slow;
  // The gap falls by 200 ms and then by 300 ms; one step that is too small is enough to prevent
  // the call.
  for (const double g : {1'500.0, 1'300.0}) gap_trend_update(slow, true, g);
  EXPECT_FALSE(gap_trend_update(slow, true, 1'000));
}

TEST(EngineerLapCalls, LapBeforeTheCarMovedOnlyCounts) {
  RulesRun run;
  run.set("timing.totalLaps", 2);
  // The lap number equals the race distance, yet without an armed queue the race does not finish.
  engineer_lap_calls(run.q, lap(2, 90'000), run.v, {});
  EXPECT_EQ(run.q.laps_completed, 1u);
  EXPECT_FALSE(run.q.finished);
  EXPECT_FALSE(run.q.best_lap_ms);
  EXPECT_TRUE(run.q.pending.empty());
}

}  // namespace
}  // namespace varnell_core::engineer::rules
