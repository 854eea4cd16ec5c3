/*
 * Builds small lap traces in memory, runs them through analyse_lap and compares the result with
 * figures worked out by hand. A trace starts as a time axis of 50 ms steps, and named channels are
 * then added to it; some tests leave channels out on purpose to pin what a missing one yields.
 * Most tests go through a wrapper that fixes the lap number, validity and fuel, while the
 * synthetic lap calls the analysis directly and compares whole braking zones. The remaining tests
 * take one rule at a time and place values on either side of its limit.
 */
#include "analysis/analyse_lap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/lap_analysis_json.h"
#include "trace_fixtures.h"

namespace {

using varnell_core::analysis::analyse_lap;
using varnell_core::analysis::BrakeZone;
using varnell_core::analysis::LapAnalysis;
using varnell_core::analysis::LapTrace;
using varnell_test::add_channel;
using varnell_test::add_flat;
using varnell_test::trace_of;
using varnell_test::float_values::kNaN;

// Fixes lap 3, valid and no fuel figure, which the empty-trace test expects back. A time of 0
// means no lap time is known, so splits keep the trace's own times.
LapAnalysis analyse(const LapTrace& trace, double time_ms = 0) {
  return analyse_lap(trace, 3, time_ms, true, std::nullopt);
}

// Overwrites values in place from the given index and does not check bounds, so from plus the
// run's length must stay within the vector.
void fill(std::vector<float>& values, std::size_t from, std::vector<float> run) {
  for (std::size_t i = 0; i < run.size(); ++i) values[from + i] = run[i];
}

// A 100-point lap (5 s, 10 m per point, 990 m long) with two real braking zones (A at points
// 10-14 and B at 40-45, bridging two light points) and three candidates that do not qualify:
// C too short (60-62), D too light (peak 19, 70-74), E peaking at 30 with a speed drop of 1.9.
LapTrace synthetic_lap() {
  LapTrace trace = trace_of(100);
  // Points not overwritten below keep these defaults: full throttle, no brake, 60 m/s and fifth
  // gear. The full throttle share counts on that.
  std::vector<float> dist(100), brake(100, 0), speed(100, 60), throttle(100, 100), steering(100, 0),
      gear(100, 5), lockup(100, 0), abs(100, 0), spin(100, 0);
  for (std::size_t i = 0; i < 100; ++i) dist[i] = 10.0f * static_cast<float>(i);

  // Zone A peaks at 45 on point 12, two points after its start, hence 0.1 s to the peak.
  fill(brake, 10, {12, 30, 45, 30, 12});
  fill(speed, 0, std::vector<float>(10, 50));
  // The lowest speed, 44, stands at points 16 and 17, after the brake is released at 14, so the
  // minimum has to be searched for beyond the zone's end.
  fill(speed, 10, {50, 49, 48, 47, 46, 45, 44, 44, 45, 46});
  fill(speed, 20, std::vector<float>(20, 50));
  fill(throttle, 10, std::vector<float>(10, 0));  // coasting 15-19, full throttle at 20
  // The -0.5 counts as trail braking too, so the amount of steering matters and not its direction.
  fill(steering, 12, {0.07f, 0.08f, -0.5f});      // trail braking at 13 and 14
  gear[10] = 4;
  gear[16] = 3;
  lockup[12] = 1;

  // The peak of 30 comes on the first point, so the time to peak is 0. Speed falls from 60 to 57,
  // enough for a zone with so low a peak.
  fill(brake, 40, {30, 30, 3, 3, 30, 30});
  fill(speed, 40, {60, 59.5f, 59, 58.5f, 58, 57, 57, 57, 57, 57});
  fill(throttle, 40, std::vector<float>(10, 0));
  // Ends zone B's coasting after points 46-49 and is its full throttle point at 500 m; 95 is
  // enough to count as full.
  throttle[50] = 95;
  abs[41] = 1;
  abs[42] = 1;

  fill(brake, 60, {50, 50, 50});
  fill(brake, 70, {15, 19, 19, 15, 15});
  // These lockups lie in a candidate that is dropped as a zone, yet they still count in the lap's
  // total.
  fill(lockup, 70, {1, 1, 0, 1});
  fill(brake, 80, {30, 30, 30, 30, 30});
  fill(speed, 60, std::vector<float>(20, 70));
  fill(speed, 80, {70, 69.5f, 69, 68.5f, 68.1f, 68.1f, 68.1f, 68.1f, 68.1f, 68.1f});
  fill(speed, 90, std::vector<float>(10, 70));
  fill(throttle, 60, std::vector<float>(30, 0));
  fill(spin, 21, {1, 1, 1});
  spin[55] = 1;

  add_channel(trace, "lap.distance", dist);
  add_channel(trace, "vehicle.speed", speed);
  add_channel(trace, "inputs.throttle", throttle);
  add_channel(trace, "inputs.brake", brake);
  add_channel(trace, "inputs.steering", steering);
  add_channel(trace, "transmission.gear", gear);
  add_channel(trace, "alerts.lockup", lockup);
  add_channel(trace, "flags.absActive", abs);
  add_channel(trace, "alerts.wheelspin", spin);
  return trace;
}

// The trace spans 4950 ms but the lap time passed is 5000, so the splits also show the scaling to
// the official time.
TEST(AnalyseLap, SyntheticLapZonesAidsAndSplits) {
  const LapAnalysis a = analyse_lap(synthetic_lap(), 7, 5000, true, 2.5);
  EXPECT_EQ(a.lapId, "");
  EXPECT_EQ(a.lap, 7);
  EXPECT_EQ(a.timeMs, 5000);
  EXPECT_TRUE(a.valid);
  EXPECT_EQ(a.fuelUsed, 2.5);
  EXPECT_EQ(a.lengthM, 990);
  ASSERT_EQ(a.braking.size(), 2u);

  BrakeZone za;
  za.startM = 100;
  za.startFrac = 100.0 / 990;
  // The end is the position of the last braked point, 14, while the duration counts points: five
  // of them make 0.25 s, not the 0.2 s between first and last.
  za.endM = 140;
  za.startMs = 500;
  za.entrySpeed = 50;
  za.minSpeed = 44;
  za.minSpeedM = 160;  // the first of the two 44s
  za.peakBrake = 45;
  za.timeToPeakS = 2 * 0.05;
  za.durationS = 5 * 0.05;
  za.trailS = 2 * 0.05;
  za.coastS = 5 * 0.05;
  za.fullThrottleM = 200;
  za.gearEntry = 4;
  za.gearMin = 3;
  za.lockup = true;
  za.abs = false;
  EXPECT_EQ(a.braking[0], za);

  BrakeZone zb;
  zb.startM = 400;
  zb.startFrac = 400.0 / 990;
  zb.endM = 450;
  zb.startMs = 2000;
  zb.entrySpeed = 60;
  zb.minSpeed = 57;
  zb.minSpeedM = 450;
  zb.peakBrake = 30;
  zb.timeToPeakS = 0;
  zb.durationS = 6 * 0.05;
  zb.trailS = 0;
  zb.coastS = 4 * 0.05;
  zb.fullThrottleM = 500;
  zb.gearEntry = 5;
  zb.gearMin = 5;
  zb.lockup = false;
  zb.abs = true;
  EXPECT_EQ(a.braking[1], zb);

  EXPECT_EQ(a.aids.lockups, 3u);     // at 12, 70-71 and 73
  EXPECT_EQ(a.aids.wheelspins, 2u);  // at 21-23 and 55
  EXPECT_EQ(a.aids.absS, 2 * 0.05);
  // Without its channel an aid has no value at all, which differs from a measured 0.
  EXPECT_FALSE(a.aids.tcS);
  EXPECT_FALSE(a.aids.offTracks);

  // 10 m and 50 ms per point: 49.5 ms per 1 % of 990 m, scaled by 5000 / 4950.
  ASSERT_EQ(a.splits.size(), 101u);
  for (int p = 0; p <= 100; ++p) EXPECT_EQ(a.splits[p], 50.0 * p) << p;

  // Full throttle: 100 points minus 10 + 10 + 30 at 0, with 50 at 95.
  EXPECT_EQ(a.fullThrottlePct, 50.0);
  // The names keep the order in which the channels were added; lap.distance is not listed.
  EXPECT_EQ(a.channels,
            (std::vector<std::string>{"vehicle.speed", "inputs.throttle", "inputs.brake",
                                      "inputs.steering", "transmission.gear", "alerts.lockup",
                                      "flags.absActive", "alerts.wheelspin"}));
  EXPECT_FALSE(a.inPit);
  EXPECT_FALSE(a.wheels);

  // What the computation produces always reads back as itself.
  auto back =
      varnell_core::analysis::read_lap_analysis(varnell_core::analysis::write_lap_analysis_json(a));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, a);
}

// The small traces of the zone rules: brake values at 20 points per second, speed falling.
TEST(AnalyseLap, ZoneRules) {
  struct Case {
    const char* name;
    std::vector<float> brake;
    float speed_drop;  // m/s over the zone
    std::size_t zones;
    double duration_s;  // of the first zone
  };
  // A peak of 30 needs a speed drop of 2, but a peak of 45 does not: in the split case the second
  // zone runs at a steady 57 and still counts. In the NaN case three unusable points are too many
  // to bridge, and the two points on each side are too few alone.
  const Case cases[] = {
      {"five points", {0, 12, 30, 45, 30, 12, 0}, 3, 1, 0.25},
      {"three points", {0, 12, 45, 12, 0, 0, 0}, 3, 0, 0},
      {"peak 19", {0, 12, 19, 19, 12, 0, 0}, 3, 0, 0},
      {"peak 30, drop 1.9", {0, 30, 30, 30, 30, 0, 0}, 1.9f, 0, 0},
      {"peak 30, drop 2", {0, 30, 30, 30, 30, 0, 0}, 2, 1, 0.2},
      {"two light points bridged", {45, 45, 45, 45, 3, 3, 45, 45, 45, 45, 0, 0, 0}, 3, 1, 0.5},
      {"three light points split", {45, 45, 45, 45, 3, 3, 3, 45, 45, 45, 45, 0, 0, 0}, 3, 2, 0.2},
      {"NaN is not braking", {0, 45, 45, kNaN, kNaN, kNaN, 45, 45, 0, 0}, 3, 0, 0},
      {"infinite brake", {0, INFINITY, INFINITY, INFINITY, INFINITY, INFINITY, 0}, 3, 0, 0},
  };
  for (const Case& c : cases) {
    LapTrace trace = trace_of(c.brake.size());
    add_channel(trace, "inputs.brake", c.brake);
    auto& speed = add_flat(trace, "vehicle.speed", 60);
    // Speed falls evenly by speed_drop over the points with the brake on.
    float v = 60;
    for (std::size_t i = 1; i < speed.size(); ++i) {
      // The finite check matters for the infinite case, which would otherwise pass the comparison
      // with 5 and lower the speed. With a drop of 1.9 and the brake on from point 1, speed is 60
      // up to point 1 and 58.1 from point 2.
      if (c.brake[i - 1] >= 5 && std::isfinite(c.brake[i - 1])) v = 60 - c.speed_drop;
      speed[i] = v;
    }
    const LapAnalysis a = analyse(trace);
    // Must be an ASSERT, since the first zone is read below.
    ASSERT_EQ(a.braking.size(), c.zones) << c.name;
    if (c.zones > 0) {
      EXPECT_DOUBLE_EQ(a.braking[0].durationS, c.duration_s) << c.name;
    }
  }
}

// Only brake and speed are present. Most figures that need another channel stay unset, but
// coasting, positions and lap length fall back to 0.
TEST(AnalyseLap, FiveDropZoneFigures) {
  LapTrace trace = trace_of(7);
  add_channel(trace, "inputs.brake", {0, 12, 30, 45, 30, 12, 0});
  add_channel(trace, "vehicle.speed", {60, 60, 59, 58, 57, 57, 57});
  const LapAnalysis a = analyse(trace);
  ASSERT_EQ(a.braking.size(), 1u);
  const BrakeZone& z = a.braking[0];
  EXPECT_EQ(z.peakBrake, 45);
  EXPECT_DOUBLE_EQ(z.timeToPeakS, 0.1);
  EXPECT_EQ(z.startMs, 50);
  EXPECT_EQ(z.minSpeed, 57);
  // Without throttle, steering, gear, flags or distance.
  EXPECT_EQ(z.coastS, 0);
  EXPECT_FALSE(z.fullThrottleM);
  EXPECT_FALSE(z.trailS);
  EXPECT_FALSE(z.gearEntry);
  EXPECT_FALSE(z.lockup);
  EXPECT_FALSE(z.abs);
  EXPECT_EQ(z.startM, 0);
  EXPECT_EQ(z.startFrac, 0);
  EXPECT_EQ(a.lengthM, 0);
  EXPECT_TRUE(a.splits.empty());
  EXPECT_FALSE(a.fullThrottlePct);
  EXPECT_FALSE(a.coastingPct);
  EXPECT_FALSE(a.engine.limiterPct);
}

// The minimum-speed search reaches 80 points past the zone, and stops early at throttle 50.
TEST(AnalyseLap, MinimumSpeedSearchWindow) {
  const auto trace_with = [](bool throttle_at_30) {
    LapTrace trace = trace_of(150);
    auto& brake = add_flat(trace, "inputs.brake", 0);
    for (std::size_t i = 10; i < 15; ++i) brake[i] = 60;
    auto& speed = add_flat(trace, "vehicle.speed", 80);
    // Speed keeps falling to the end of the trace, so the minimum found is the last point
    // searched. With 1 m per point its distance is also its index.
    for (std::size_t i = 10; i < 150; ++i) speed[i] = 80 - 0.1f * static_cast<float>(i - 10);
    auto& dist = add_flat(trace, "lap.distance", 0);
    for (std::size_t i = 0; i < 150; ++i) dist[i] = static_cast<float>(i);
    if (throttle_at_30) add_flat(trace, "inputs.throttle", 0)[30] = 50;
    return trace;
  };
  const LapAnalysis far = analyse(trace_with(false));
  ASSERT_EQ(far.braking.size(), 1u);
  EXPECT_EQ(far.braking[0].minSpeedM, 14 + 80);
  const LapAnalysis early = analyse(trace_with(true));
  ASSERT_EQ(early.braking.size(), 1u);
  // The point where throttle reaches 50 is itself left out, so the search ends at 29.
  EXPECT_EQ(early.braking[0].minSpeedM, 29);
}

TEST(AnalyseLap, FullThrottleAfterTheZoneUnlessTheBrakeComesFirst) {
  struct Case {
    const char* name;
    std::size_t throttle_at;
    std::size_t brake_at;  // 0 = none
    std::optional<double> full_throttle_m;
  };
  // The zone ends at point 14, so the search covers 199 points after it: point 213 is found at
  // 2130 m, point 214 is not.
  const Case cases[] = {
      {"throttle first", 30, 40, 300},
      {"brake first", 40, 30, std::nullopt},
      {"199th point after the zone", 14 + 199, 0, 2130},
      {"200th point after the zone", 14 + 200, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    LapTrace trace = trace_of(260);
    auto& brake = add_flat(trace, "inputs.brake", 0);
    for (std::size_t i = 10; i < 15; ++i) brake[i] = 60;
    if (c.brake_at) brake[c.brake_at] = 10;
    add_channel(trace, "vehicle.speed", std::vector<float>(260, 50))[12] = 40;
    add_flat(trace, "inputs.throttle", 0)[c.throttle_at] = 90;
    auto& dist = add_flat(trace, "lap.distance", 0);
    for (std::size_t i = 0; i < dist.size(); ++i) dist[i] = 10.0f * static_cast<float>(i);
    const LapAnalysis a = analyse(trace);
    ASSERT_GE(a.braking.size(), 1u) << c.name;
    EXPECT_EQ(a.braking[0].fullThrottleM, c.full_throttle_m) << c.name;
  }
}

TEST(AnalyseLap, CoastingRunsToTheEndWithoutPedals) {
  LapTrace trace = trace_of(12);
  add_channel(trace, "inputs.brake", {0, 50, 50, 50, 50, 0, 0, 0, 0, 0, 0, 0});
  add_channel(trace, "vehicle.speed", {60, 60, 58, 56, 54, 53, 52, 52, 52, 52, 52, 52});
  // Throttle 9 is still coasting, so points 5-11 make one run of seven.
  add_channel(trace, "inputs.throttle", {100, 0, 0, 0, 0, 0, 9, 9, 0, 0, 0, 0});
  const LapAnalysis a = analyse(trace);
  ASSERT_EQ(a.braking.size(), 1u);
  EXPECT_DOUBLE_EQ(a.braking[0].coastS, 7 * 0.05);
  // Coasting share: throttle below 10 and brake not above 5, over all 12 points.
  EXPECT_DOUBLE_EQ(*a.coastingPct, 7.0 / 12 * 100);
  EXPECT_DOUBLE_EQ(*a.fullThrottlePct, 1.0 / 12 * 100);
}

TEST(AnalyseLap, EpisodesAndTimes) {
  LapTrace trace = trace_of(7);
  // A NaN ends an episode just as a 0 does: the runs are 1-2, 4 and 6.
  add_channel(trace, "alerts.lockup", {0, 1, 1, 0, 1, kNaN, 1});
  // The flag counts as on from 0.5, so point 4 is an episode of its own and 0.49 separates it from
  // the last.
  add_channel(trace, "alerts.offTrackSurface", {1, 1, 0, 0, 0.5f, 0.49f, 1});
  add_channel(trace, "flags.tcsActive", {0, 1, 1, 0.5f, 0.4f, kNaN, 1});
  const LapAnalysis a = analyse(trace);
  EXPECT_EQ(a.aids.lockups, 3u);
  EXPECT_EQ(a.aids.offTracks, 3u);
  EXPECT_DOUBLE_EQ(*a.aids.tcS, 4 * 0.05);
  EXPECT_FALSE(a.aids.wheelspins);
  EXPECT_FALSE(a.aids.absS);
}

TEST(AnalyseLap, WheelsEngineAndDynamics) {
  LapTrace trace = trace_of(4);
  for (const char* w : {"fl", "fr", "rl", "rr"}) {
    add_flat(trace, std::string("tyres.") + w + ".temperature", kNaN);
    add_flat(trace, std::string("brakes.") + w + ".temperature", kNaN);
  }
  EXPECT_FALSE(analyse(trace).wheels);  // every tyre value NaN

  // Index 0 is the front-left tyre temperature because the loop above adds it first. The NaN is
  // skipped: (80 + 90 + 100) / 3 = 90.
  trace.channels[0].values = {80, kNaN, 90, 100};  // front-left temperature
  // Start and end wear are the first and last finite values, 10 and 11.
  add_channel(trace, "tyres.rr.wear", {kNaN, 10, 11, kNaN});
  add_channel(trace, "tyres.fr.pressure", {200, 210, kNaN, 220});
  add_channel(trace, "engine.rpm", {7000, kNaN, 8100, 7900});
  add_channel(trace, "engine.rpmRatio", {0.97f, 0.98f, 0.99f, kNaN});
  add_channel(trace, "inputs.throttle", {90, 95, 50, 100});
  add_channel(trace, "engine.oilPressure", {4.5f, 3.25f, kNaN, 5});
  add_channel(trace, "motion.gLateral", {0.5f, -2.25f, 1, kNaN});
  add_channel(trace, "motion.gLongitudinal", {0.25f, 0.5f, 0.5f, 0.5f});
  // The rotation is in radians, so the largest turn, -1, is reported as about 57.3 degrees.
  add_channel(trace, "steering.wheelRotation", {0, -1, 0.5f, 0});
  add_channel(trace, "inputs.steering", {0, -0.75f, 0.5f, 0});
  // Has to stay the last channel added, because the end of the test changes it through
  // channels.back().
  add_flat(trace, "flags.inPitLane", 0.999f);
  const LapAnalysis a = analyse(trace);
  ASSERT_TRUE(a.wheels);
  const auto& w = *a.wheels;
  EXPECT_EQ(w[0].tempAvg, 90.0);
  EXPECT_EQ(w[0].tempMax, 100.0);
  EXPECT_FALSE(w[0].brakeTempMax);
  EXPECT_EQ(w[1].pressureAvg, 210.0);
  EXPECT_EQ(w[3].wearStart, 10.0);
  EXPECT_EQ(w[3].wearEnd, 11.0);
  // Channels holding nothing but NaN leave the wheel equal to an empty one.
  EXPECT_EQ(w[2], varnell_core::analysis::Wheel{});
  EXPECT_EQ(a.engine.maxRpm, 8100.0);
  EXPECT_EQ(a.engine.oilPressureMin, 3.25);
  EXPECT_FALSE(a.engine.waterMax);
  // Points at throttle >= 90 with a finite ratio: 0 (0.97) and 1 (0.98): half at the limiter.
  EXPECT_EQ(a.engine.limiterPct, 50.0);
  EXPECT_EQ(a.dynamics.maxLateralG, 2.25);
  EXPECT_EQ(a.dynamics.maxBrakingG, 0.0);  // never decelerates
  EXPECT_DOUBLE_EQ(*a.dynamics.maxSteeringDeg, 57.29577951308232);
  EXPECT_EQ(a.dynamics.maxSteeringPct, 75.0);
  EXPECT_FALSE(a.inPit);        // 0.999 is not 1
  EXPECT_FALSE(a.coastingPct);  // no brake channel
  // A single point at exactly 1 is enough to mark the lap as in the pit.
  trace.channels.back().values[2] = 1;
  EXPECT_TRUE(analyse(trace).inPit);
}

TEST(AnalyseLap, SplitsWithoutLapTimeAreTheTraceTimesRounded) {
  LapTrace trace = trace_of(3);
  trace.time = {0, 33.33f, 100.04f};
  add_channel(trace, "lap.distance", {0, 50, 100});
  const LapAnalysis a = analyse(trace, 0);
  ASSERT_EQ(a.splits.size(), 101u);
  EXPECT_EQ(a.splits[0], 0);
  EXPECT_EQ(a.splits[50], 33.3);
  EXPECT_EQ(a.splits[100], 100.0);  // 100.04 rounded to a tenth
  // Three quarters of the distance lies halfway between the last two points: 33.33 + 66.71 * 0.5 =
  // 66.685, rounded to 66.7.
  EXPECT_EQ(a.splits[75], std::round((33.33f + (100.04f - 33.33f) * 0.5) * 10) / 10);
  // With a lap time the last split is that time.
  EXPECT_EQ(analyse(trace, 101'234.56).splits[100], 101'234.6);
}

TEST(AnalyseLap, EmptyTraceGivesTheHeaderOnly) {
  LapAnalysis expected;
  expected.lap = 3;
  expected.valid = true;
  expected.timeMs = 61000;
  EXPECT_EQ(analyse(LapTrace{}, 61000), expected);
  // A time axis without channels yields the same as no trace at all.
  EXPECT_EQ(analyse(trace_of(40), 61000), expected);
}

// A channel shorter than the time axis breaks the trace invariant; it is treated as absent
// rather than read out of bounds.
TEST(AnalyseLap, ChannelOfWrongLengthIsIgnored) {
  LapTrace trace = trace_of(20);
  // Five points at 50 would make a zone if they were read, so an empty result shows the channel
  // was skipped.
  add_channel(trace, "inputs.brake", {50, 50, 50, 50, 50});
  add_flat(trace, "vehicle.speed", 40);
  const LapAnalysis a = analyse(trace);
  EXPECT_TRUE(a.braking.empty());
  // The short channel is still listed by name, although its values are not used.
  EXPECT_EQ(a.channels.size(), 2u);
}

}  // namespace
