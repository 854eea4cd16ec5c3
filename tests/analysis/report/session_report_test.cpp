/*
 * Tests how a session's laps are turned into a report: which laps count, how braking zones are
 * grouped and timed, and which findings follow. Small tests cover the helpers for medians, best
 * sections, split times and ranking. The rest start from three_lap_session, alter it and look at
 * what build_session_report makes of it. A lap passes through stages: it must be valid and
 * comparable to count in the average, and must also have a length and complete splits to be timed.
 * Zones and losses come from timed laps only, and findings are built from those figures and then
 * ranked.
 */
#include "analysis/report/session_report.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "analysis/report/report_findings.h"
#include "analysis/report/report_math.h"
#include "analysis/report/report_zones.h"
#include "support/non_finite.h"
#include "support/report_laps.h"

namespace varnell_core::analysis::report {
namespace {

using namespace varnell_test::report;

using varnell_test::kInf;
using varnell_test::kNaN;

using Values = std::map<std::string, double, std::less<>>;

// Keeps the order of the findings, so that comparing the result also checks their ranking.
std::vector<std::string> kinds(const std::vector<Finding>& findings) {
  std::vector<std::string> out;
  for (const Finding& f : findings) out.push_back(f.kind);
  return out;
}

// The finding of that kind; fails the test when there is none.
const Finding& find_kind(const std::vector<Finding>& findings, std::string_view kind) {
  for (const Finding& f : findings)
    if (f.kind == kind) return f;
  // ADD_FAILURE marks the test as failed but lets it run on, so a reference must still be
  // returned. The static object outlives the call, which a local one would not.
  ADD_FAILURE() << "no " << kind;
  static const Finding none;
  return none;
}

TEST(MedianOf, FiniteValuesOnlyAndTheMeanOfTheMiddlesForAnEvenCount) {
  struct Case {
    std::vector<double> values;
    std::optional<double> median;
  };
  // Values that are not finite are dropped before the middle is sought: 1, NaN, 3 and infinity
  // leave 1 and 3, whose mean is 2. When nothing is left there is no median, rather than a 0.
  const Case cases[] = {
      {{}, std::nullopt},      {{kNaN, kInf, -kInf}, std::nullopt},
      {{3, 1, 2}, 2},          {{4, 1, 3, 2}, 2.5},  // not the upper middle
      {{1, kNaN, 3, kInf}, 2}, {{-0.0, 5}, 2.5},
  };
  for (const auto& c : cases) EXPECT_EQ(median_of(c.values), c.median) << c.values.size();
}

TEST(NewFinding, RoundsValuesToHundredthsHalvesAwayFromZeroAndKeepsTheGain) {
  // 0.125 and 0.375 are exact in binary, so these are true halves and the direction of rounding
  // shows: 0.125 becomes 0.13 and -0.125 becomes -0.13. The gain is also 0.125, to show that it is
  // not rounded.
  const Finding f = new_finding(
      "k", 2, 0.125,
      {{"a", 0.125}, {"b", -0.125}, {"c", 0.375}, {"d", 1.0 / 3}, {"a", 7.777}, {"e", kNaN}});
  EXPECT_EQ(f.kind, "k");
  EXPECT_EQ(f.zone, 2u);
  EXPECT_EQ(f.gainMs, 0.125);
  EXPECT_EQ(f.values.at("a"), 7.78);  // a name given twice keeps the last
  EXPECT_EQ(f.values.at("b"), -0.13);
  EXPECT_EQ(f.values.at("c"), 0.38);
  EXPECT_EQ(f.values.at("d"), 0.33);
  // NaN passes through the rounding and stays in the map.
  EXPECT_TRUE(std::isnan(f.values.at("e")));
  EXPECT_EQ(f.values.begin()->first, "a");
}

TEST(BestSection, SmallestTimeAtLeast85PercentOfTheMedian) {
  struct Case {
    std::vector<double> times;
    std::optional<std::size_t> lap;
  };
  // The floor keeps out implausibly short times. In the fourth row the median of 100 and 95 is
  // 97.5, the floor 82.875, and 95 at index 2 wins. The index refers to the full list, with the
  // NaN entries counted.
  const Case cases[] = {
      {{100, 50, 110}, 0},   // 50 lies below the floor of 85
      {{100, 85, 110}, 1},   // the floor itself counts
      {{90, 90, 100}, 0},    // the earliest of equal times
      {{kNaN, 100, 95}, 2},  // median of the finite ones
      {{kNaN, kNaN}, std::nullopt},
      {{}, std::nullopt},
      {{-10, -10, -10}, std::nullopt},  // a negative median's floor lies above every time
  };
  for (const auto& c : cases) {
    const auto best = best_section(c.times);
    // The ASSERT stops the test when one side is empty, so that c.lap is not dereferenced without
    // a value.
    ASSERT_EQ(best.has_value(), c.lap.has_value()) << c.times.size();
    if (best) {
      EXPECT_EQ(best->lap, *c.lap);
    }
  }
}

TEST(TimeAtFraction, InterpolatesTheSplitsAndClampsTheFraction) {
  const std::vector<double> splits = even_splits(10'000);
  // Falls halfway between the splits at 25 % and 26 %, that is between 2500 and 2600 ms.
  EXPECT_DOUBLE_EQ(time_at_fraction(splits, 0.255), 2'550);
  EXPECT_EQ(time_at_fraction(splits, 1.0), 10'000);
  EXPECT_EQ(time_at_fraction(splits, 7.0), 10'000);
  EXPECT_EQ(time_at_fraction(splits, -1.0), 0);
  // Only finite fractions are clamped: infinity gives NaN and not the end of the lap.
  EXPECT_TRUE(std::isnan(time_at_fraction(splits, kNaN)));
  EXPECT_TRUE(std::isnan(time_at_fraction(splits, kInf)));
  // A zone at half distance has its section start 0.01 of a lap earlier. section_splits puts its
  // first figure at exactly that point, and the second is the time from there to the finish.
  EXPECT_EQ(time_at_fraction(section_splits(44'100, 45'900), 0.5 - 0.01), 44'100);
}

// The reference session: three valid laps of 90, 91 and 92 s that brake once at half
// distance the same way.
TEST(SessionReport, ThreeLapSession) {
  const auto laps = three_lap_session();
  const SessionReport r = build_session_report(laps);
  EXPECT_EQ(r.lapsAnalysed, 3u);
  EXPECT_EQ(r.validLaps, 3u);
  EXPECT_FALSE(r.notEnoughLaps);
  EXPECT_EQ(r.averageMs, 91'000);
  ASSERT_TRUE(r.consistencyMs);
  // The deviations are -1000, 0 and 1000 ms, and the root of 2,000,000 / 3 is 816.5. Dividing by
  // the number of laps less one would give 1000.
  EXPECT_DOUBLE_EQ(*r.consistencyMs, 816.496580927726);
  ASSERT_TRUE(r.bestLap);
  EXPECT_EQ(r.bestLap->lapId, "lap-1");
  EXPECT_EQ(r.bestLap->lap, 1);
  EXPECT_TRUE(r.bestLap->valid);
  // The best lap carries no loss in this entry, although its row in r.laps has a loss of 0.
  EXPECT_FALSE(r.bestLap->lossMs);
  ASSERT_TRUE(r.theoreticalBestMs);
  // The best time up to the zone's section plus the best section time: 44100 + 45900. Lap 1 holds
  // both, so the sum equals its own time.
  EXPECT_DOUBLE_EQ(*r.theoreticalBestMs, 90'000);
  ASSERT_EQ(r.laps.size(), 3u);
  const double losses[] = {0, 1'000, 2'000};
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_TRUE(r.laps[i].lossMs) << i;
    EXPECT_NEAR(*r.laps[i].lossMs, losses[i], 1e-9) << i;
  }
  ASSERT_EQ(r.zones.size(), 1u);
  const ReportZone& z = r.zones[0];
  EXPECT_EQ(z.zone, 1u);
  EXPECT_EQ(z.bestLapId, "lap-1");
  EXPECT_EQ(z.bestLap, 1);
  EXPECT_EQ(z.bestStartFraction, 0.5);
  EXPECT_EQ(z.laps, 3u);
  EXPECT_NEAR(z.bestSectionMs, 45'900, 1e-9);
  // The section covers 0.51 of the lap, so the laps take 45900, 46410 and 46920 ms there. The
  // median less the best is 510.
  EXPECT_NEAR(z.typicalLossMs, 510, 1e-9);
  EXPECT_EQ(z.startM, 2'500);
  EXPECT_EQ(z.typical.startM, 2'500);
  EXPECT_EQ(z.typical.entryKmh, 288);
  EXPECT_EQ(z.typical.minKmh, 90);
  EXPECT_EQ(z.typical.fullThrottleM, 2'700);
  EXPECT_EQ(z.best.startM, 2'500);
  EXPECT_EQ(z.best.peakBrake, 90);
  EXPECT_EQ(z.brakePointSpreadM, 0);
  EXPECT_FALSE(z.lockupLaps);
  ASSERT_EQ(kinds(r.findings), (std::vector<std::string>{"sectionLoss", "consistency"}));
  EXPECT_EQ(r.findings[0].zone, 1u);
  ASSERT_TRUE(r.findings[0].gainMs);
  EXPECT_NEAR(*r.findings[0].gainMs, 510, 1e-9);
  EXPECT_EQ(r.findings[0].values, (Values{{"bestLap", 1}}));
  EXPECT_FALSE(r.findings[1].zone);
  EXPECT_FALSE(r.findings[1].gainMs);
  // The consistency of 816.5 ms in seconds, rounded to hundredths.
  EXPECT_EQ(r.findings[1].values, (Values{{"s", 0.82}}));
  EXPECT_TRUE(r.notes.empty());
  EXPECT_TRUE(r.missing.empty());
}

TEST(SessionReport, NoLaps) {
  const SessionReport r = build_session_report({});
  EXPECT_EQ(r.lapsAnalysed, 0u);
  EXPECT_EQ(r.validLaps, 0u);
  EXPECT_FALSE(r.bestLap);
  EXPECT_FALSE(r.averageMs);
  EXPECT_FALSE(r.consistencyMs);
  EXPECT_FALSE(r.theoreticalBestMs);
  EXPECT_TRUE(r.laps.empty() && r.zones.empty() && r.findings.empty() && r.notes.empty() &&
              r.missing.empty());
  EXPECT_TRUE(r.notEnoughLaps);
}

// One change to the three-lap session and what it must do to the report.
struct Variant {
  const char* why;
  // Receives a fresh three-lap session and edits it in place.
  std::function<void(std::vector<LapAnalysis>&)> change;
  // An ASSERT in here leaves only this function, so the variants after it still run.
  std::function<void(const SessionReport&)> check;
};

// The number comes from the size before the push, so the first lap added is lap-4 at index 3.
// Later lines of the variants rely on those indexes.
void add_lap(std::vector<LapAnalysis>& laps, double time_ms) {
  const int number = static_cast<int>(laps.size()) + 1;
  laps.push_back(report_lap("lap-" + std::to_string(number), number, time_ms));
}

// Moves the standard zone along a 5000 m lap and keeps fraction and metres in step: 0.8 gives a
// start at 4000 m and full throttle at 4200 m.
BrakeZone zone_at(double fraction) {
  BrakeZone zone = half_way_zone();
  zone.startFrac = fraction;
  zone.startM = fraction * 5000;
  zone.fullThrottleM = zone.startM + 200;
  return zone;
}

// Many rows come in pairs, one on each side of a limit, so a shifted threshold or a swapped
// comparison fails one of them. The laps are changed by index, where laps[0] is lap-1, the fastest
// in the unchanged session.
const Variant kVariants[] = {
    {"the best lap coasting 0.125 s against 0.5 s: lessCoasting instead of sectionLoss",
     [](auto& laps) {
       // The typical coasting is the median, 0.5 s. The excess over the best lap is 0.375 s, shown
       // as 0.38, and the best lap's own 0.125 s shows as 0.13.
       laps[0].braking[0].coastS = 0.125;
       laps[1].braking[0].coastS = 0.5;
       laps[2].braking[0].coastS = 0.5;
     },
     [](const SessionReport& r) {
       ASSERT_EQ(kinds(r.findings), (std::vector<std::string>{"lessCoasting", "consistency"}));
       EXPECT_EQ(r.findings[0].values, (Values{{"bestS", 0.13}, {"s", 0.38}}));
       EXPECT_EQ(r.findings[0].zone, 1u);
     }},
    {"a group on 2 of 5 timed laps is dropped",
     [](auto& laps) {
       add_lap(laps, 90'500);
       add_lap(laps, 91'500);
       // Two of five is less than half of the timed laps. The next two rows, with 3 of 5 and 2 of
       // 4, show that exactly half is enough.
       laps[0].braking.push_back(zone_at(0.8));
       laps[1].braking.push_back(zone_at(0.8));
     },
     [](const SessionReport& r) { EXPECT_EQ(r.zones.size(), 1u); }},
    {"a group on 3 of 5 timed laps is kept",
     [](auto& laps) {
       add_lap(laps, 90'500);
       add_lap(laps, 91'500);
       for (int i : {0, 1, 4}) laps[i].braking.push_back(zone_at(0.8));
     },
     [](const SessionReport& r) {
       ASSERT_EQ(r.zones.size(), 2u);
       EXPECT_EQ(r.zones[1].zone, 2u);
       EXPECT_EQ(r.zones[1].laps, 3u);
       EXPECT_EQ(r.zones[1].startM, 4'000);
     }},
    {"a group on 2 of 4 timed laps is kept",
     [](auto& laps) {
       add_lap(laps, 90'500);
       laps[0].braking.push_back(zone_at(0.8));
       // 0.81 is close enough to the 0.8 of lap 1 to join its group, so the group has two laps and
       // not one each.
       laps[3].braking.push_back(zone_at(0.81));
     },
     [](const SessionReport& r) { EXPECT_EQ(r.zones.size(), 2u); }},
    {"two zones of one lap less than 0.02 apart fall into different groups",
     [](auto& laps) {
       // By distance alone 0.51 would join the group at 0.5. A lap may give a group only one zone,
       // so the second zone has to open another.
       for (auto& lap : laps) lap.braking.push_back(zone_at(0.51));
     },
     [](const SessionReport& r) {
       ASSERT_EQ(r.zones.size(), 2u);
       EXPECT_EQ(r.zones[1].startM, 2'550);
     }},
    {"a section time below 85 % of the median is never the best",
     [](auto& laps) { laps[2].splits = section_splits(60'000, 32'000); },
     [](const SessionReport& r) {
       // The section times are 45900, 46410 and 32000 ms. Their median is 45900 and the floor
       // 39015, so the 32000 is passed over and lap 1 stays the best.
       ASSERT_EQ(r.zones.size(), 1u);
       EXPECT_EQ(r.zones[0].bestLap, 1);
       EXPECT_NEAR(r.zones[0].bestSectionMs, 45'900, 1e-9);
       EXPECT_EQ(r.laps[2].lossMs, (60'000 - 44'100) + 0.0);  // no loss in its short section
     }},
    {"typicalLossMs 79.9: no zone finding of the first group",
     [](auto& laps) {
       laps[0].splits = section_splits(44'100, 45'900);
       // The median section is 45979.9 ms against a best of 45900, so the typical loss stays just
       // under the 80 ms a zone finding needs.
       laps[1].splits = section_splits(44'100, 45'979.9);
       laps[2].splits = section_splits(44'100, 46'000);
     },
     [](const SessionReport& r) {
       ASSERT_EQ(r.zones.size(), 1u);
       EXPECT_LT(r.zones[0].typicalLossMs, 80);
       EXPECT_EQ(kinds(r.findings), (std::vector<std::string>{"consistency"}));
     }},
    {"typicalLossMs 80: sectionLoss",
     [](auto& laps) {
       laps[0].splits = section_splits(44'100, 45'900);
       // A median of 45980 ms makes the loss exactly 80, and the limit itself counts.
       laps[1].splits = section_splits(44'100, 45'980);
       laps[2].splits = section_splits(44'100, 46'000);
     },
     [](const SessionReport& r) {
       EXPECT_EQ(kinds(r.findings), (std::vector<std::string>{"sectionLoss", "consistency"}));
     }},
    {"a best lap 149 ms off the theoretical best: no theoreticalBest",
     [](auto& laps) {
       // No lap is the best in both parts: lap 1 has the quickest opening, 44100, and lap 2 the
       // quickest section, 45900. Together they make 90000 ms, which is 149 less than the best lap
       // drove.
       laps[0].timeMs = 90'149;
       laps[0].splits = section_splits(44'100, 46'049);
       laps[1].timeMs = 90'149;
       laps[1].splits = section_splits(44'249, 45'900);
       laps[2].timeMs = 90'400;
       laps[2].splits = section_splits(44'300, 46'100);
     },
     [](const SessionReport& r) {
       EXPECT_EQ(r.theoreticalBestMs, 90'000);
       for (const Finding& f : r.findings) EXPECT_NE(f.kind, "theoreticalBest");
     }},
    {"a best lap 150 ms off the theoretical best: theoreticalBest",
     [](auto& laps) {
       // As in the row before, but with 150 ms between the best lap and the theoretical best, the
       // smallest gap that makes a finding.
       laps[0].timeMs = 90'150;
       laps[0].splits = section_splits(44'100, 46'050);
       laps[1].timeMs = 90'150;
       laps[1].splits = section_splits(44'250, 45'900);
       laps[2].timeMs = 90'400;
       laps[2].splits = section_splits(44'300, 46'100);
     },
     [](const SessionReport& r) {
       EXPECT_EQ(r.bestLap->lapId, "lap-1");  // the earliest of equal times
       // Equal to the zone's typical loss: the zone's finding, made first, stays first.
       EXPECT_EQ(kinds(r.findings), (std::vector<std::string>{"sectionLoss", "theoreticalBest"}));
       const Finding& f = find_kind(r.findings, "theoreticalBest");
       EXPECT_EQ(f.gainMs, 150);
       EXPECT_FALSE(f.zone);
       EXPECT_EQ(f.values, (Values{{"bestMs", 90'150}, {"theoreticalMs", 90'000}}));
     }},
    {"fewer than 2 timed laps: notEnoughLaps, headline figures still there",
     [](auto& laps) {
       // Lap 2 has no splits and lap 3 is one short. Both count as untimed, which leaves a single
       // timed lap.
       laps[1].splits.clear();
       laps[2].splits.pop_back();
       // The only channel left in the session is the brake, so it alone does not appear in
       // missing.
       laps[2].channels = {"inputs.brake"};
       laps[1].channels.clear();
       laps[0].channels.clear();
     },
     [](const SessionReport& r) {
       EXPECT_TRUE(r.notEnoughLaps);
       EXPECT_EQ(r.bestLap->lapId, "lap-1");
       // The average and the consistency need lap times only, so they survive the loss of the
       // splits.
       EXPECT_EQ(r.averageMs, 91'000);
       EXPECT_TRUE(r.consistencyMs);
       EXPECT_EQ(r.missing,
                 (std::vector<std::string>{"throttle", "steering", "lockup", "tyreTemperature",
                                           "tyrePressure", "tyreWear", "brakeTemperature"}));
       EXPECT_FALSE(r.theoreticalBestMs);
       EXPECT_TRUE(r.zones.empty() && r.findings.empty() && r.notes.empty());
       for (const ReportLap& lap : r.laps) EXPECT_FALSE(lap.lossMs);
     }},
    {"all laps invalid or without a time: no best lap, every lap listed",
     [](auto& laps) {
       // The three laps are ruled out for different reasons: marked invalid, a time of 0, and a
       // time that is NaN.
       laps[0].valid = false;
       laps[1].timeMs = 0;
       laps[2].timeMs = kNaN;
     },
     [](const SessionReport& r) {
       EXPECT_EQ(r.validLaps, 0u);
       EXPECT_FALSE(r.bestLap);
       EXPECT_FALSE(r.averageMs);
       EXPECT_TRUE(r.notEnoughLaps);
       ASSERT_EQ(r.laps.size(), 3u);
       EXPECT_FALSE(r.laps[0].valid);
       EXPECT_TRUE(r.laps[1].valid);  // as recorded
     }},
    {"a single comparable lap: its time is the average, no consistency",
     [](auto& laps) {
       // Lap 2 drops out for being in the pits and lap 3 for being slow, so neither may reach the
       // average.
       laps[1].inPit = true;
       laps[2].timeMs = 97'000;  // 7.8 % slower
     },
     [](const SessionReport& r) {
       EXPECT_EQ(r.averageMs, 90'000);
       EXPECT_FALSE(r.consistencyMs);
       EXPECT_EQ(r.bestLap->lapId, "lap-1");
       EXPECT_TRUE(r.notEnoughLaps);
     }},
    {"lengths of 98 % and 102 % of the median stay comparable",
     [](auto& laps) {
       // The median length is 5000 m, so these two laps sit 2 % below and 2 % above it.
       laps[0].lengthM = 4'900;
       laps[2].lengthM = 5'100;
     },
     [](const SessionReport& r) {
       EXPECT_EQ(r.averageMs, 91'000);
       for (const ReportLap& lap : r.laps) EXPECT_TRUE(lap.lossMs);
     }},
    {"a lap 4 % longer than the median is dropped, and an unknown length kept",
     [](auto& laps) {
       add_lap(laps, 91'000);
       // 5200 m against a median of 5000. The length of 0 on the next line means unknown and is
       // not held against its lap.
       laps[3].lengthM = 5'200;
       laps[1].lengthM = 0;
     },
     [](const SessionReport& r) {
       EXPECT_EQ(r.averageMs, 91'000);
       EXPECT_FALSE(r.laps[3].lossMs);
       EXPECT_FALSE(r.laps[1].lossMs);  // comparable, but without a length it is not timed
     }},
    {"with two valid laps no length check is made",
     [](auto& laps) {
       laps.pop_back();
       // The median of 5000 and 6000 would be 5500, which puts both laps 9 % off. With two laps it
       // can't tell which one is wrong, so both stay in and the average is 90500.
       laps[1].lengthM = 6'000;
     },
     [](const SessionReport& r) { EXPECT_EQ(r.averageMs, 90'500); }},
    {"a lap 8 % slower than the fastest is listed without a loss",
     [](auto& laps) { add_lap(laps, 97'200); },
     [](const SessionReport& r) {
       // 97200 ms is 8 % over 90000. The lap is kept out of the average but still has its row.
       EXPECT_EQ(r.averageMs, 91'000);
       ASSERT_EQ(r.laps.size(), 4u);
       EXPECT_FALSE(r.laps[3].lossMs);
     }},
    {"a best lap without a zone here: best of zeros, no first-group finding, spread kept",
     [](auto& laps) {
       add_lap(laps, 91'500);
       // Only the metres move here. The zones still share the start fraction of 0.5, so they
       // remain one group.
       laps[0].braking.clear();
       laps[1].braking[0].startM = 2'480;
       laps[2].braking[0].startM = 2'520;
       laps[3].braking[0].startM = 2'450;
     },
     [](const SessionReport& r) {
       ASSERT_EQ(r.zones.size(), 1u);
       const ReportZone& z = r.zones[0];
       // The best section is chosen by time alone, so lap 1 can hold it without having braked
       // there. Its braking figures then stay at their defaults.
       EXPECT_EQ(z.bestLap, 1);
       EXPECT_FALSE(z.bestStartFraction);
       EXPECT_EQ(z.best.startM, 0);
       EXPECT_EQ(z.best.entryKmh, 0);
       EXPECT_FALSE(z.best.fullThrottleM);
       EXPECT_EQ(z.laps, 3u);
       EXPECT_EQ(z.startM, 2'480);
       ASSERT_EQ(kinds(r.findings),
                 (std::vector<std::string>{"inconsistentBrakePoint", "consistency"}));
       EXPECT_EQ(r.findings[0].zone, 1u);
       EXPECT_FALSE(r.findings[0].gainMs);
       // The starts of 2480, 2520 and 2450 m have a mean of 2483.33, and their standard deviation,
       // dividing by 3, is 28.67 m.
       EXPECT_EQ(r.findings[0].values, (Values{{"m", 28.67}}));
     }},
    {"lock-ups in 3 of 10 braking zones make a lockups finding",
     [](auto& laps) {
       for (int i = 0; i < 7; ++i) add_lap(laps, 90'100 + i * 100);
       // The flag is set on the remaining laps too, as a known false. When no lap carries the
       // flag, as in the unchanged session, lockupLaps is absent and not 0.
       for (std::size_t i = 0; i < laps.size(); ++i) laps[i].braking[0].lockup = i < 3;
     },
     [](const SessionReport& r) {
       EXPECT_EQ(r.zones[0].lockupLaps, 3u);
       const Finding& lockups = find_kind(r.findings, "lockups");
       EXPECT_EQ(lockups.zone, 1u);
       EXPECT_FALSE(lockups.gainMs);
       EXPECT_EQ(lockups.values, (Values{{"laps", 3}, {"of", 10}}));
     }},
    {"lock-ups in 2 of 10 do not",
     [](auto& laps) {
       for (int i = 0; i < 7; ++i) add_lap(laps, 90'100 + i * 100);
       for (std::size_t i = 0; i < laps.size(); ++i) laps[i].braking[0].lockup = i < 2;
     },
     [](const SessionReport& r) {
       EXPECT_EQ(r.zones[0].lockupLaps, 2u);
       for (const Finding& f : r.findings) EXPECT_NE(f.kind, "lockups");
     }},
    {"consistency of 600 ms over only 2 valid laps: no consistency finding",
     [](auto& laps) {
       laps.pop_back();
       laps[1] = report_lap("lap-2", 2, 91'200);
     },
     [](const SessionReport& r) {
       // The mean of 90000 and 91200 is 90600, and both laps lie 600 ms from it. The figure is
       // reported although two laps are too few for a finding.
       EXPECT_EQ(r.consistencyMs, 600);
       for (const Finding& f : r.findings) EXPECT_NE(f.kind, "consistency");
     }},
    {"one lap carrying a channel is enough",
     [](auto& laps) {
       laps[0].channels.clear();
       laps[1].channels.clear();
       laps[2].channels = {"inputs.brake"};
       // Even an invalid lap counts here, because missing looks at what was recorded and not at
       // which laps are comparable.
       laps[2].valid = false;
     },
     [](const SessionReport& r) {
       EXPECT_EQ(r.missing.size(), 7u);
       EXPECT_EQ(r.missing.front(), "throttle");
     }},
    {"session findings and notes",
     [](auto& laps) {
       for (std::size_t i = 0; i < laps.size(); ++i) {
         LapAnalysis& lap = laps[i];
         lap.aids.offTracks = static_cast<std::uint32_t>(i);  // 0, 1, 2
         lap.coastingPct = 8;
         lap.engine.limiterPct = 3;
         lap.aids.wheelspins = 2;
         // 2.125, 3.125 and 4.125 give 3.125 per lap, shown as 3.13.
         lap.fuelUsed = 2.125 + static_cast<double>(i);
         std::array<Wheel, 4> wheels;
         // The wheel order is front left, front right, rear left, rear right. The left side
         // averages (90 + 80) / 2 = 85 and the right (92 + 100) / 2 = 96, a difference of -11.
         const double temps[] = {90, 92, 80, 100};
         for (std::size_t t = 0; t < 4; ++t) {
           wheels[t].tempAvg = temps[t];
           wheels[t].wearStart = 10;
           wheels[t].wearEnd = 10.5 + static_cast<double>(t);
         }
         lap.wheels = wheels;
       }
       (*laps[2].wheels)[0].wearEnd = 1;  // a tyre change counts for nothing
     },
     [](const SessionReport& r) {
       // The findings after sectionLoss have no gain, so ranking leaves them in the order in which
       // they were made.
       ASSERT_EQ(kinds(r.findings),
                 (std::vector<std::string>{"sectionLoss", "consistency", "trackLimits", "coasting",
                                           "limiter", "wheelspin"}));
       // The off-tracks of 0, 1 and 2 add up to 3, and they happened on two laps.
       EXPECT_EQ(r.findings[2].values, (Values{{"count", 3}, {"laps", 2}}));
       EXPECT_EQ(r.findings[3].values, (Values{{"pct", 8}}));
       EXPECT_EQ(r.findings[5].values, (Values{{"perLap", 2}}));
       ASSERT_EQ(kinds(r.notes), (std::vector<std::string>{"tyreLeftRight", "tyreTemps", "tyreWear",
                                                           "fuelPerLap"}));
       EXPECT_EQ(r.notes[0].values, (Values{{"diff", -11}, {"left", 85}, {"right", 96}}));
       // Wear is the end less the start of a lap. The changed tyre would give 1 - 10 = -9; with
       // that lap left out, the front left stays at 0.5.
       EXPECT_EQ(r.notes[2].values, (Values{{"fl", 0.5}, {"fr", 1.5}, {"rl", 2.5}, {"rr", 3.5}}));
       EXPECT_EQ(r.notes[3].values, (Values{{"perLap", 3.13}}));
       for (const Finding& note : r.notes) EXPECT_FALSE(note.zone || note.gainMs);
     }},
};

TEST(SessionReport, Variants) {
  for (const Variant& v : kVariants) {
    // Names the variant in any failure below, which would otherwise show only the line inside the
    // table.
    SCOPED_TRACE(v.why);
    auto laps = three_lap_session();
    v.change(laps);
    v.check(build_session_report(laps));
  }
}

// 45 zones, each losing a little more than the one before on the two slower laps: the 40
// largest gains remain, largest first, and the consistency finding without a gain is gone.
TEST(SessionReport, KeepsTheFortyLargestGains) {
  std::vector<LapAnalysis> laps = three_lap_session();
  for (std::size_t i = 0; i < laps.size(); ++i) {
    LapAnalysis& lap = laps[i];
    lap.braking.clear();
    // The spacing of 0.021 is just above the 0.02 within which starts are grouped, so the 45 zones
    // stay apart. The last one starts at 0.944 of the lap.
    for (int z = 0; z < 45; ++z) lap.braking.push_back(zone_at(0.02 + 0.021 * z));
    // 96000 ms is 6.7 % slower than the best lap, which still counts as comparable. A much slower
    // time would drop both laps and leave too few to compare.
    lap.timeMs = i == 0 ? 90'000 : 96'000;
    lap.splits.clear();
    for (int k = 0; k <= 100; ++k) {
      const double f = k / 100.0;
      // The squared term makes the time lost per stretch grow along the lap. The first zone loses
      // about 86 ms, already above the 80 ms limit, so the zones all qualify and only the cap
      // removes some.
      lap.splits.push_back(90'000 * f + (i == 0 ? 0 : 4'000 * f + 2'000 * f * f));
    }
  }
  const SessionReport r = build_session_report(laps);
  ASSERT_EQ(r.zones.size(), 45u);
  ASSERT_EQ(r.findings.size(), kMaxFindings);
  for (std::size_t i = 0; i < r.findings.size(); ++i) {
    EXPECT_EQ(r.findings[i].kind, "sectionLoss");
    // Zone 45 loses the most and leads. Zone 6 is the last one kept, and zones 1 to 5 are cut.
    EXPECT_EQ(r.findings[i].zone, 45 - i) << i;
  }
}

TEST(SessionReport, EqualGainsKeepTheirOrderAndANaNGainSortsFirst) {
  // A finding without a gain ranks between the positive gains and the negative one. The sign of a
  // NaN decides its end of the list: e comes first and d, with the sign flipped, last. The equal
  // gains of a and c keep their order.
  std::vector<Finding> findings = {new_finding("a", 1, 100, {}),  new_finding("b", {}, {}, {}),
                                   new_finding("c", 2, 100, {}),  new_finding("d", 3, -kNaN, {}),
                                   new_finding("e", 4, kNaN, {}), new_finding("f", 5, -5, {})};
  rank_findings(findings);
  EXPECT_EQ(kinds(findings), (std::vector<std::string>{"e", "a", "c", "b", "f", "d"}));
}

TEST(SessionReport, NonFiniteFiguresLeaveOutOnlyWhatNeedsThem) {
  auto laps = three_lap_session();
  add_lap(laps, 90'500);
  laps[0].braking[0].startFrac = kNaN;  // a group of its own, dropped
  laps[1].braking[0].entrySpeed = kNaN;
  // The split at 49 % is where the zone's section starts, so both the time before it and the time
  // after it are unknown for lap 2.
  laps[1].splits[49] = kNaN;
  laps[2].lengthM = kInf;  // not comparable
  const SessionReport r = build_session_report(laps);
  EXPECT_FALSE(r.notEnoughLaps);
  ASSERT_EQ(r.zones.size(), 1u);
  // Laps 2 and 4 remain in the group, two of the three timed laps, which is enough to keep it.
  EXPECT_EQ(r.zones[0].laps, 2u);
  // Lap 2's entry speed is NaN and the median leaves it out, so the figure comes from lap 4 alone.
  EXPECT_EQ(r.zones[0].typical.entryKmh, 288);
  EXPECT_EQ(r.zones[0].bestLap, 1);
  EXPECT_FALSE(r.zones[0].bestStartFraction);  // lap 1's zone is not in the group
  // Present but NaN, which differs from absent: lap 2 is timed and its loss can't be worked out,
  // whereas lap 3 is not timed at all.
  ASSERT_TRUE(r.laps[1].lossMs);
  EXPECT_TRUE(std::isnan(*r.laps[1].lossMs));  // its split is unknown
  EXPECT_FALSE(r.laps[2].lossMs);
  // The best times are taken from the finite ones, so a single NaN split does not spoil the sum.
  EXPECT_TRUE(r.theoreticalBestMs);
}

}  // namespace
}  // namespace varnell_core::analysis::report
