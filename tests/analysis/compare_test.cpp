/*
 * Checks the comparison of two laps: reading both at the same fractions of the lap, pairing their
 * braking zones, and the JSON written for the result. The comparison tests build a synthetic
 * straight lap, change a detail or two and send it through compare, so the expected figures can be
 * worked out by hand. Lap A sets the scale: distances are given in its metres, and a time
 * difference is A minus B. The last test skips the comparison and fills the result structs
 * directly.
 */
#include "analysis/compare.h"

#include <gtest/gtest.h>

#include <cmath>

#include "analysis/compare_json.h"
#include "json/json.h"
#include "trace_fixtures.h"

namespace varnell_core::analysis {
namespace {

using varnell_test::add_channel;
using varnell_test::add_flat;
using varnell_test::float_values::kNaN;

// A lap of `points` points 50 ms apart covering `metres_per_point` each, with speed,
// throttle, brake and gear; its analysis says the last point's time and distance.
struct Lap {
  LapTrace trace;
  LapAnalysis analysis;
};

// With the defaults the lap ends at 1000 m and 5000 ms. Tests reach distance and speed as
// channels[0] and channels[1], so the order in which the channels are added must stay. At least
// one point is needed, because back() is taken of both the time and the distance.
Lap straight_lap(std::size_t points = 101, float metres_per_point = 10) {
  Lap lap;
  lap.trace = varnell_test::trace_of(points);
  std::vector<float> distance, speed;
  for (std::size_t i = 0; i < points; ++i) {
    distance.push_back(static_cast<float>(i) * metres_per_point);
    // A sawtooth from 0.1 to 6.1: neighbouring points differ, so a value taken from the wrong
    // point shows.
    speed.push_back(static_cast<float>(i % 7) + 0.1f);
  }
  add_channel(lap.trace, kLapDistance, distance);
  add_channel(lap.trace, "vehicle.speed", speed);
  add_flat(lap.trace, "inputs.throttle", 100);
  add_flat(lap.trace, "inputs.brake", 0);
  add_flat(lap.trace, "transmission.gear", 4);
  lap.analysis.timeMs = lap.trace.time.back();
  lap.analysis.lengthM = distance.back();
  return lap;
}

// The fraction and the metres name the same place only when length_m is the length of the lap that
// gets the zone. Speeds are in m/s: an entry of 50 comes out as 180 km/h.
BrakeZone zone_at(double frac, double length_m) {
  BrakeZone zone;
  zone.startFrac = frac;
  zone.startM = frac * length_m;
  zone.entrySpeed = 50;
  zone.minSpeed = 20;
  zone.peakBrake = 90;
  zone.timeToPeakS = 0.3;
  zone.coastS = 0.1;
  zone.fullThrottleM = zone.startM + 100;
  return zone;
}

std::optional<LapComparison> compare(const Lap& a, const Lap& b) {
  return compare_lap_traces(a.trace, a.analysis, b.trace, b.analysis);
}

TEST(CompareLapTraces, ALapAgainstItself) {
  Lap lap = straight_lap();
  for (double frac : {0.1, 0.45, 0.8}) lap.analysis.braking.push_back(zone_at(frac, 1000));
  auto result = compare(lap, lap);
  ASSERT_TRUE(result);
  ASSERT_EQ(result->points.size(), kComparisonPoints);
  for (const auto& point : result->points) {
    EXPECT_EQ(point.deltaMs, 0);
    EXPECT_EQ(point.speed[0], point.speed[1]);
    EXPECT_EQ(point.gear[0], 4);
  }
  EXPECT_EQ(result->lengthDiffPct, 0);
  EXPECT_EQ(result->timeMs[0], result->timeMs[1]);
  ASSERT_EQ(result->zones.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const auto& zone = result->zones[i];
    EXPECT_EQ(zone.zone, static_cast<int>(i + 1));
    EXPECT_EQ(zone.deltaMs, 0);
    // Comparing the dumped text covers the written fields of both sides at once.
    EXPECT_EQ(json::dump(zone_comparison_value(zone)["a"]),
              json::dump(zone_comparison_value(zone)["b"]));
    EXPECT_DOUBLE_EQ(zone.a.entryKmh, 180);
  }
}

TEST(CompareLapTraces, EndPointsAndTheTimeScale) {
  Lap a = straight_lap();
  Lap b = straight_lap(101, 10.5f);
  // The time axes are stretched by 6000 / 5000 = 1.2 for A and 5500 / 5000 = 1.1 for B. The laps
  // therefore end 500 ms apart, and at index 250, halfway, they are 3000 - 2750 = 250 ms apart.
  a.analysis.timeMs = 6000;  // the trace ends at 5000 ms: scaled
  b.analysis.timeMs = 5500;
  auto result = compare(a, b);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->points[0].m, 0);
  EXPECT_EQ(result->points[0].deltaMs, 0);
  EXPECT_EQ(result->points[500].m, 1000);
  EXPECT_FLOAT_EQ(result->points[500].deltaMs, 500);
  EXPECT_FLOAT_EQ(result->points[250].deltaMs, 250);
  // (1050 - 1000) / 1000, so the percentage is relative to lap A.
  EXPECT_DOUBLE_EQ(result->lengthDiffPct, 5);
  EXPECT_EQ(result->lengthM[1], 1050);

  // A lap time of 0 leaves that lap's time axis as it is.
  a.analysis.timeMs = 0;
  result = compare(a, b);
  ASSERT_TRUE(result);
  // A now ends at its trace's 5000 ms, while B is still stretched to 5500.
  EXPECT_FLOAT_EQ(result->points[500].deltaMs, 5000 - 5500);
  EXPECT_EQ(result->timeMs[0], 0);
}

TEST(CompareLapTraces, AMissingChannelIsAbsentOnItsSideOnly) {
  Lap a = straight_lap();
  Lap b = straight_lap();
  std::erase_if(b.trace.channels, [](const auto& c) { return c.id == "inputs.brake"; });
  b.trace.channels[1].values[0] = kNaN;  // speed: the other end's value stands in
  auto result = compare(a, b);
  ASSERT_TRUE(result);
  for (const auto& point : result->points) {
    EXPECT_FALSE(point.brake[1]);
    // A released brake is a value, not an absence: an empty optional would not compare equal to 0.
    EXPECT_EQ(point.brake[0], 0);
  }
  EXPECT_EQ(result->points[0].speed[1], b.trace.channels[1].values[1]);
}

TEST(CompareLapTraces, TheLengthFallsBackToTheLastFiniteDistance) {
  Lap a = straight_lap();
  // A length of 0 counts as unknown and sends the comparison to the distance channel.
  a.analysis.lengthM = 0;
  a.trace.channels[0].values.back() = kNaN;  // the last finite one is 990 m
  auto result = compare(a, straight_lap());
  ASSERT_TRUE(result);
  EXPECT_EQ(result->lengthM[0], 990);
  EXPECT_EQ(result->points[500].m, 990);
}

TEST(CompareLapTraces, LapsThatCannotBePlacedGiveNone) {
  const Lap good = straight_lap();
  Lap one_point = straight_lap(1);
  // A lone point lies at distance 0, so the length is set by hand. Otherwise the refusal could
  // come from the length and not from the single point.
  one_point.analysis.lengthM = 100;
  Lap no_distance = straight_lap();
  no_distance.trace.channels.erase(no_distance.trace.channels.begin());
  Lap nan_distance = straight_lap();
  // Both sources of a length have to go: the analysis and the finite distances.
  nan_distance.analysis.lengthM = 0;
  for (float& d : nan_distance.trace.channels[0].values) d = kNaN;
  Lap empty;
  empty.analysis.lengthM = 100;
  // Tried on either side, since one unusable lap is enough to give no result.
  for (const Lap* bad : {&one_point, &no_distance, &nan_distance, &empty}) {
    EXPECT_FALSE(compare(*bad, good));
    EXPECT_FALSE(compare(good, *bad));
  }
}

TEST(CompareLapTraces, ZonePairing) {
  struct Case {
    std::vector<double> a;
    std::vector<double> b;
    std::vector<std::pair<double, double>> pairs;  // startFrac of A, of B
  };
  // Matching only moves forward through B. In the fourth row A's 0.30 takes B's 0.30 and passes
  // over 0.29, which is then no longer offered to A's 0.32 although it lies just 0.03 away.
  const std::vector<Case> cases = {
      {{0.2}, {0.23}, {{0.2, 0.23}}},                // 0.03 apart: paired
      {{0.6}, {0.631}, {}},                          // 0.031 apart: never
      {{0.6}, {kNaN}, {}},                           // NaN never matches
      {{0.30, 0.32}, {0.29, 0.30}, {{0.30, 0.30}}},  // the closer; the skipped one is gone
      {{0.30}, {0.31, 0.29}, {{0.30, 0.31}}},        // ties keep the earlier
      {{0.1, 0.5, 0.9}, {0.11, 0.91}, {{0.1, 0.11}, {0.9, 0.91}}},
  };
  for (const Case& c : cases) {
    Lap a = straight_lap();
    Lap b = straight_lap();
    for (double f : c.a) a.analysis.braking.push_back(zone_at(f, 1000));
    for (double f : c.b) b.analysis.braking.push_back(zone_at(f, 1000));
    auto result = compare(a, b);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->zones.size(), c.pairs.size());
    for (std::size_t i = 0; i < c.pairs.size(); ++i) {
      // The number counts pairs, not A's zones: in the last row the pair at 0.9 is zone 2,
      // although it is A's third zone.
      EXPECT_EQ(result->zones[i].zone, static_cast<int>(i + 1));
      EXPECT_DOUBLE_EQ(result->zones[i].a.startM, c.pairs[i].first * 1000);
      EXPECT_DOUBLE_EQ(result->zones[i].b.startM, c.pairs[i].second * 1000);
    }
  }
}

TEST(CompareLapTraces, SectionsRunToTheNextPairAndScaleLapB) {
  Lap a = straight_lap();         // 1000 m in 5000 ms
  Lap b = straight_lap(101, 20);  // 2000 m in 5000 ms
  b.analysis.timeMs = 10'000;
  // A section starts 0.01 of a lap ahead of the braking point. A's zone at 0.5 has no partner in
  // B, so it does not end the first section.
  for (double f : {0.1, 0.5, 0.9}) a.analysis.braking.push_back(zone_at(f, 1000));
  for (double f : {0.1, 0.9}) b.analysis.braking.push_back(zone_at(f, 2000));
  auto result = compare(a, b);
  ASSERT_TRUE(result);
  ASSERT_EQ(result->zones.size(), 2u);
  const auto& first = result->zones[0];
  // From 0.09 to 0.89 of each lap; the last pair from 0.89 to the end.
  EXPECT_NEAR(first.sectionMs[0], 0.8 * 5000, 1e-3);
  EXPECT_NEAR(first.sectionMs[1], 0.8 * 10'000, 1e-3);
  EXPECT_NEAR(first.deltaMs, -4000, 1e-3);
  EXPECT_NEAR(result->zones[1].sectionMs[0], 0.11 * 5000, 1e-3);
  // B's metres are brought to A's length by 1000 / 2000: its start at 200 m becomes 100, and its
  // full throttle at 300 m becomes 150.
  EXPECT_DOUBLE_EQ(first.b.startM, 100);
  EXPECT_DOUBLE_EQ(*first.b.fullThrottleM, 150);
  EXPECT_DOUBLE_EQ(first.a.startM, 100);
}

TEST(ComparisonJson, WidenedFloatsNullsAndKeyOrder) {
  ComparisonPoint point;
  // Widening the float to double keeps its rounding error, hence the long digits in the expected
  // text.
  point.m = 0.1f;
  point.speed = {12.5f, std::nullopt};
  point.deltaMs = std::nanf("");
  EXPECT_EQ(json::dump(comparison_point_value(point)),
            "{\"brake\":[null,null],\"deltaMs\":null,\"gear\":[null,null],"
            "\"m\":0.10000000149011612,\"speed\":[12.5,null],\"throttle\":[null,null]}");
  json::Value object = json::Value::object();
  ZoneSide side;
  // Infinity has no JSON form and becomes null, just like fullThrottleM, which is left unset.
  side.coastS = INFINITY;
  zone_side_value(object, "typical", side);
  EXPECT_EQ(json::dump(object),
            "{\"typical\":{\"coastS\":null,\"entryKmh\":0.0,\"fullThrottleM\":null,"
            "\"minKmh\":0.0,\"peakBrake\":0.0,\"startM\":0.0,\"timeToPeakS\":0.0}}");
}

}  // namespace
}  // namespace varnell_core::analysis
