/*
 * Checks the resampling of a lap onto a common axis, and the tests a trace has to pass first,
 * without a database. Traces are built in memory, either by `lap_trace` or by hand where a gap or
 * an odd value is needed, and `grid_axis` supplies the points to sample at. The expected numbers
 * rest on an axis of 500 equal steps, whose end is 1.0 for distance and a time in milliseconds for
 * time alignment. NaN marks an axis point for which the lap has no data.
 */
#include "storage/multilap/multilap_grid.h"

#include <gtest/gtest.h>

#include <cmath>

#include "multilap_fixtures.h"

namespace varnell_core::storage::multilap {
namespace {

using varnell_test::multilap::lap_trace;

const std::vector<std::string> kSpeedGear = {"vehicle.speed", "transmission.gear"};

TEST(MultiLapGrid, HeldChannelsKeepTheEarlierSampleOthersInterpolate) {
  // Three points, 10 m apart: the axis point at 5 m lies half-way between the first two.
  analysis::LapTrace trace;
  trace.time = {0, 100, 200};
  trace.channels = {{"lap.distance", {0, 10, 20}},
                    {"vehicle.speed", {10, 20, 30}},
                    {"transmission.gear", {3, 4, 4}}};
  // For distance the axis runs from 0 to 1 as a share of the lap length. Index 125 is 0.25, and
  // 0.25 × 20 m = 5 m; there speed is half-way from 10 to 20 and elapsed time half-way from 0 to
  // 100 ms, while the gear stays 3.
  const auto axis = grid_axis(1.0);
  const auto lap = resample_lap(trace, 200, Alignment::Distance, axis, kSpeedGear);
  ASSERT_EQ(lap.lengthM, 20.0);
  EXPECT_EQ(lap.values[0][125], 15.0f);
  EXPECT_EQ(lap.values[1][125], 3.0f);
  EXPECT_EQ(lap.elapsedMs[125], 50.0f);
  // Index 251 is 0.502 × 20 m = 10.04 m, just past the second sample, so the held gear has moved
  // on to 4.
  EXPECT_EQ(lap.values[1][251], 4.0f);
  EXPECT_EQ(lap.values[0][500], 30.0f);

  // A common prefix doesn't settle the matter: "car.tcLevel" is held but "car.brakeBias" is not,
  // and the same goes for "hybrid.ersMode" and "hybrid.ersStore". Half a gear or half a flag would
  // mean nothing, whereas a brake bias can take values in between.
  for (const char* id : {"transmission.gear", "flags.inPitLane", "alerts.lockup", "surface.fl",
                         "car.tcLevel", "car.absLevel", "car.engineMap", "hybrid.ersMode"})
    EXPECT_TRUE(is_held_channel(id)) << id;
  for (const char* id : {"vehicle.speed", "car.brakeBias", "inputs.brake", "hybrid.ersStore"})
    EXPECT_FALSE(is_held_channel(id)) << id;
}

TEST(MultiLapGrid, AHoleIsNullButExactHitsBesideItKeepTheirValues) {
  // 50 ms points to 20 s, nothing until 21.5 s, then on to 50 s; the axis steps 100 ms.
  analysis::LapTrace trace;
  trace.channels = {{"vehicle.speed", {}}};
  for (float t = 0; t <= 20'000; t += 50) trace.time.push_back(t);
  for (float t = 21'500; t <= 50'000; t += 50) trace.time.push_back(t);
  for (float t : trace.time) trace.channels[0].values.push_back(t / 1000);
  const auto axis = grid_axis(50'000);
  const std::vector<std::string> speed = {"vehicle.speed"};
  const auto lap = resample_lap(trace, 50'000, Alignment::Time, axis, speed);
  // Partial even though the points run from 0 to the full lap time of 50 s.
  EXPECT_TRUE(lap.partial);
  EXPECT_EQ(lap.lengthM, std::nullopt);
  // Index 200 is 20,000 ms and index 215 is 21,500 ms, the two points that border the hole. They
  // need no neighbour to interpolate with, so they keep their values, and only 201 to 214 are
  // empty.
  EXPECT_EQ(lap.elapsedMs[200], 20'000.0f);
  EXPECT_EQ(lap.values[0][200], 20.0f);
  for (std::size_t i = 201; i < 215; ++i) {
    EXPECT_TRUE(std::isnan(lap.elapsedMs[i])) << i;
    EXPECT_TRUE(std::isnan(lap.values[0][i])) << i;
  }
  EXPECT_EQ(lap.elapsedMs[215], 21'500.0f);
  EXPECT_EQ(lap.values[0][215], 21.5f);
}

TEST(MultiLapGrid, PartialRules) {
  struct Case {
    analysis::LapTrace trace;
    double time_ms;
    bool partial;
    const char* why;
  };
  // Starts at 1,001 ms, one past the limit, and ends at 5,951 ms, next to the lap time of 5,950
  // ms, so that only the start can make it partial.
  auto late = lap_trace(100, 50, 1'001);
  auto distance_late = lap_trace(1'700);
  // Every distance moves by the same 40 m, which keeps the order intact. The last becomes 1,699 ×
  // 2 + 40 = 3,438 m, and 1 % of that is about 34 m.
  for (float& d : distance_late.channels[0].values) d += 40;  // 40 m is beyond 1 % of 3,438 m
  // The allowed gap at the end is a share of the lap time, 5 % or 4.5 s for 90 s: a gap of 5 s is
  // too much, one of 4 s is not. For the lap of 1 s, 5 % would be 50 ms, and the limit named there
  // is 100 ms.
  const Case cases[] = {
      {lap_trace(1'701), 85'000, false, "the whole lap"},
      {lap_trace(1'701), 90'000, true, "ends at 85 s of 90 s: beyond 4.5 s"},
      {lap_trace(1'721), 90'000, false, "ends at 86 s of 90 s"},
      {late, 5'950, true, "first point after 1 s"},
      {lap_trace(100), 0, true, "no lap time"},
      {lap_trace(100), std::nan(""), true, "no lap time"},
      {lap_trace(18), 1'000, true, "850 ms of 1 s: beyond 100 ms"},
      {lap_trace(20), 1'000, false, "950 ms of 1 s: within 100 ms"},
      {distance_late, 84'950, true, "distance starts late"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(trace_is_partial(c.trace, c.time_ms, ordered_lap_distance(c.trace)), c.partial)
        << c.why;
}

TEST(MultiLapGrid, TraceChecks) {
  auto trace = lap_trace(3);
  EXPECT_TRUE(trace_times_usable(trace));
  // The times count like a channel: 3 points × (3 channels + 1) = 12.
  EXPECT_EQ(trace_value_count(trace), 3u * 4u);
  trace.time[0] = -0.0f;
  EXPECT_TRUE(trace_times_usable(trace)) << "negative zero passes";
  // In turn a repeated time, a negative one, NaN, one beyond 3,600,000 ms and a lone point.
  for (auto broken : {std::vector<float>{0, 100, 100}, std::vector<float>{-1, 100, 200},
                      std::vector<float>{0, NAN, 200}, std::vector<float>{0, 100, 3'600'001},
                      std::vector<float>{0}}) {
    trace.time = broken;
    EXPECT_FALSE(trace_times_usable(trace)) << broken.size();
  }

  auto distance = lap_trace(4);
  EXPECT_TRUE(ordered_lap_distance(distance));
  // In turn a step back, no progress at all, a negative start and an infinite value. Unlike times,
  // distances may repeat, as a standing car gives the same one twice; the case after the loop
  // passes because the last value is above the first.
  for (auto broken : {std::vector<float>{0, 2, 1, 3}, std::vector<float>{0, 0, 0, 0},
                      std::vector<float>{-1, 0, 1, 2}, std::vector<float>{0, INFINITY, 1, 2}}) {
    distance.channels[0].values = broken;
    EXPECT_FALSE(ordered_lap_distance(distance));
  }
  distance.channels[0].values = {-0.0f, 0, 0, 1};
  EXPECT_TRUE(ordered_lap_distance(distance));
}

TEST(MultiLapGrid, APointOutsideTheTraceIsNull) {
  // Time axis to 10 s for a lap that starts at 200 ms and ends at 5 s.
  const auto trace = lap_trace(97, 50, 200);
  const auto lap = resample_lap(trace, 5'000, Alignment::Time, grid_axis(10'000), kSpeedGear);
  EXPECT_TRUE(std::isnan(lap.elapsedMs[0]));
  EXPECT_TRUE(std::isnan(lap.values[1][0]));
  EXPECT_EQ(lap.elapsedMs[10], 200.0f);
  EXPECT_EQ(lap.elapsedMs[250], 5'000.0f);
  EXPECT_TRUE(std::isnan(lap.elapsedMs[251]));
  EXPECT_TRUE(std::isnan(lap.values[0][500]));
}

}  // namespace
}  // namespace varnell_core::storage::multilap
