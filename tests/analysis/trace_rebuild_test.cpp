/*
 * Feeds build_lap_trace evenly spaced samples, altered where a case needs it, and checks which
 * points and channels it keeps. A point is the first sample at or after its due time, and the next
 * is due at the later of that due time plus 50 ms and the point's own time plus 25 ms. Too few
 * samples give no trace at all, while enough samples without a usable time give an empty one.
 */
#include "analysis/trace_rebuild.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis/trace_blob.h"
#include "trace_fixtures.h"

namespace model = varnell_core::model;

namespace {

using varnell_core::analysis::build_lap_trace;
using varnell_core::analysis::trace_channel;
using varnell_core::model::LapSample;

// x and dist grow with the index, so a point's values tell which sample it came from: x 102 and
// dist 4 both mean sample 2.
std::vector<LapSample> samples_every(std::size_t count, float step_ms) {
  std::vector<LapSample> out(count);
  for (std::size_t i = 0; i < count; ++i) {
    LapSample& s = out[i];
    s.t = step_ms * static_cast<float>(i);
    s.x = 100 + static_cast<float>(i);
    s.y = 2;
    s.z = -50;
    s.speed = 40;
    s.rpm = 7000;
    s.gear = 4;
    s.throttle = 255;
    s.brake = 128;
    s.fuel = 30.5f;
    s.dist = 2 * static_cast<float>(i);
  }
  return out;
}

std::vector<std::string> ids(const varnell_core::analysis::LapTrace& trace) {
  std::vector<std::string> out;
  for (const auto& c : trace.channels) out.push_back(c.id);
  return out;
}

TEST(BuildLapTrace, NeedsTwentySamples) {
  // The minimum counts samples, not points: the 40 samples of the next test thin to fewer than 20
  // points and still give a trace.
  EXPECT_FALSE(build_lap_trace(samples_every(19, 50)));
  const auto trace = build_lap_trace(samples_every(20, 50));
  ASSERT_TRUE(trace);
  EXPECT_EQ(trace->time.size(), 20u);
}

TEST(BuildLapTrace, TenChannelsInFixedOrderWithPedalsInPercent) {
  const auto trace = build_lap_trace(samples_every(40, 16));
  ASSERT_TRUE(trace);
  EXPECT_EQ(ids(*trace), (std::vector<std::string>{
                             "lap.distance", "vehicle.speed", "inputs.throttle", "inputs.brake",
                             "transmission.gear", "engine.rpm", "motion.position.x",
                             "motion.position.y", "motion.position.z", "fuel.level"}));
  // Thinned to one point per 50 ms, none closer than 25 ms; the first point is the first
  // sample, so the second is due 25 ms after it: 16 ms samples give 0, 32, 80, 128, ...
  EXPECT_EQ(std::vector<float>(trace->time.begin(), trace->time.begin() + 4),
            (std::vector<float>{0, 32, 80, 128}));
  for (const auto& c : trace->channels) EXPECT_EQ(c.values.size(), trace->time.size()) << c.id;
  EXPECT_EQ((*trace_channel(*trace, "inputs.throttle"))[0], 100.0f);
  // EXPECT_EQ compares floats exactly, so the expected value is worked out in float, dividing
  // first; another order of operations could round differently.
  EXPECT_EQ((*trace_channel(*trace, "inputs.brake"))[0], 128.0f / 255.0f * 100.0f);
  EXPECT_EQ((*trace_channel(*trace, "transmission.gear"))[0], 4.0f);
  EXPECT_EQ((*trace_channel(*trace, "motion.position.x"))[1], 102.0f);  // sample 2 at 32 ms
  EXPECT_EQ((*trace_channel(*trace, "lap.distance"))[1], 4.0f);
}

// The previous lap's timer still ran for two samples: they count as 0 and give one point.
TEST(BuildLapTrace, RepairsALapTimerStillRunningAtTheStart) {
  auto samples = samples_every(30, 16);
  // Taken as they stand, these times would put the first point at 61,000 and the next due at
  // 61,025, which no restarted sample reaches: the last is at 432 ms.
  samples[0].t = 61'000;
  samples[1].t = 61'016;
  for (std::size_t i = 2; i < samples.size(); ++i) samples[i].t = 16 * static_cast<float>(i - 2);
  const auto trace = build_lap_trace(samples);
  ASSERT_TRUE(trace);
  ASSERT_GE(trace->time.size(), 3u);
  EXPECT_EQ(trace->time[0], 0);
  EXPECT_EQ((*trace_channel(*trace, "motion.position.x"))[0], 100.0f);  // the first sample
  EXPECT_EQ(trace->time[1], 32);  // first restarted time at or after 25 ms
  EXPECT_EQ(trace->time[2], 80);  // then due at max(25 + 50, 32 + 25) = 75
}

TEST(BuildLapTrace, DropLaterInTheLapIsNotRepaired) {
  auto samples = samples_every(700, 50);
  samples[650].t = 0;  // beyond the first 600 samples
  const auto trace = build_lap_trace(samples);
  ASSERT_TRUE(trace);
  EXPECT_EQ(trace->time[0], 0);
  // The count is what rules out a repair: had the 650 samples before the drop counted as 0, they
  // would have shrunk to a single point, and time[0] would still be 0.
  EXPECT_EQ(trace->time.size(), 699u);  // the dropped sample falls before its due time
}

TEST(BuildLapTrace, ChannelsWithoutAnyFiniteValueAreLeftOut) {
  auto samples = samples_every(25, 50);
  for (auto& s : samples) {
    // Unlike the recorder, which keeps lap.distance even when it is all NaN, the rebuild drops it
    // like the others, leaving 8 of 10 channels.
    s.y = varnell_test::kNaN;
    s.dist = varnell_test::kNaN;
  }
  samples[3].t = varnell_test::kNaN;  // skipped
  const auto trace = build_lap_trace(samples);
  ASSERT_TRUE(trace);
  EXPECT_EQ(trace->time.size(), 24u);
  EXPECT_FALSE(trace_channel(*trace, "motion.position.y"));
  EXPECT_FALSE(trace_channel(*trace, "lap.distance"));
  EXPECT_EQ(trace->channels.size(), 8u);
}

TEST(BuildLapTrace, NoFiniteTimeGivesAnEmptyTrace) {
  auto samples = samples_every(20, 50);
  for (auto& s : samples) s.t = varnell_test::kNaN;
  const auto trace = build_lap_trace(samples);
  ASSERT_TRUE(trace);
  EXPECT_TRUE(trace->time.empty());
  EXPECT_TRUE(trace->channels.empty());
}

TEST(BuildLapTrace, RebuiltTraceSurvivesTheBlob) {
  const auto trace = build_lap_trace(samples_every(100, 20));
  ASSERT_TRUE(trace);
  const auto blob = varnell_core::analysis::encode_lap_trace(*trace);
  const auto back = varnell_core::analysis::decode_lap_trace(blob);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->time, trace->time);
  EXPECT_EQ(ids(*back), ids(*trace));
}

}  // namespace
