#include "analysis/trace_recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "analysis/trace_channels.h"
#include "normalized/frame.h"
#include "support/non_finite.h"

namespace {

using varnell_core::analysis::LapTraceRecorder;
using varnell_core::analysis::trace_channel;
using varnell_core::analysis::TRACE_CHANNELS;
namespace normalized = varnell_core::normalized;

// A frame whose every trace channel holds a value, except engine.oilTemp which a game may
// never fill.
normalized::Values frame_values(double base) {
  normalized::Values v = normalized::absent_values();
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = base + static_cast<double>(i);
  v[normalized::channel_index("engine.oilTemp")] = varnell_test::kNaN;
  return v;
}

std::vector<float> times_taken(LapTraceRecorder& recorder) {
  auto trace = recorder.take_lap_trace();
  return trace ? trace->time : std::vector<float>{};
}

TEST(LapTraceRecorder, IndexCoversEveryTraceChannelInListOrder) {
  const auto index = varnell_core::analysis::trace_channel_index();
  ASSERT_EQ(index.size(), 72u);
  for (std::size_t k = 0; k < index.size(); ++k) {
    EXPECT_EQ(index[k].id, TRACE_CHANNELS[k]);
    EXPECT_EQ(normalized::kChannelIds[index[k].position], TRACE_CHANNELS[k]);
  }
}

// The schedule: each point is the first frame at or after its due time; after a gap the next
// point is due 25 ms later rather than catching up.
TEST(LapTraceRecorder, TakesOnePointPerFiftyMilliseconds) {
  struct Case {
    const char* name;
    std::vector<double> frames;
    std::vector<float> points;
  };
  const Case cases[] = {
      {"16 ms frames",
       {0, 16, 32, 48, 64, 80, 96, 112, 128, 144, 160, 176, 192, 208},
       {0, 64, 112, 160, 208}},
      {"50 ms frames", {0, 50, 100, 150, 200}, {0, 50, 100, 150, 200}},
      {"time goes back", {30, 29, 80}, {30, 80}},
      {"NaN keeps the schedule", {0, varnell_test::kNaN, 49, 50}, {0, 50}},
      {"infinite time", {0, std::numeric_limits<double>::infinity(), 50}, {0, 50}},
      {"gap then 25 ms", {0, 50, 100, 400, 424.9, 425, 475}, {0, 50, 100, 400, 425, 475}},
      {"tolerance", {0, 49.9999995}, {0, 49.9999995f}},
      {"before the lap start", {-5, -0.0000005, 40, 51}, {-0.0000005f, 51}},
  };
  const auto values = frame_values(0);
  for (const Case& c : cases) {
    LapTraceRecorder recorder;
    for (double t : c.frames) recorder.push_trace_point(t, t / 10, values);
    EXPECT_EQ(times_taken(recorder), c.points) << c.name;
  }
}

TEST(LapTraceRecorder, KeepsAtMostSeventyTwoThousandPoints) {
  LapTraceRecorder recorder;
  const std::vector<double> few(3, 1.0);
  for (int i = 0; i <= 72'000; ++i) recorder.push_trace_point(i * 50.0, i, few);
  EXPECT_EQ(recorder.point_count(), 72'000u);
  const auto trace = recorder.take_lap_trace();
  ASSERT_TRUE(trace);
  EXPECT_EQ(trace->time.back(), 71'999 * 50.0f);
}

TEST(LapTraceRecorder, TakenTraceHasDistanceFirstThenFiniteChannelsInListOrder) {
  LapTraceRecorder recorder;
  recorder.push_trace_point(0, varnell_test::kNaN, frame_values(0.1));
  recorder.push_trace_point(50, varnell_test::kNaN, frame_values(1000.25));
  const auto trace = recorder.take_lap_trace();
  ASSERT_TRUE(trace);
  ASSERT_EQ(trace->channels.size(), 72u);  // 71 catalogue channels + lap.distance
  EXPECT_EQ(trace->channels[0].id, "lap.distance");
  EXPECT_TRUE(std::isnan(trace->channels[0].values[0]));  // kept even when all NaN
  std::size_t next = 1;
  for (std::string_view id : TRACE_CHANNELS) {
    if (id == "engine.oilTemp") continue;
    ASSERT_EQ(trace->channels[next].id, id);
    ++next;
  }
  EXPECT_FALSE(trace_channel(*trace, "engine.oilTemp"));
  EXPECT_FALSE(trace_channel(*trace, "motion.position.y"));
  // Values are the frame's doubles narrowed to floats.
  const double speed_index = normalized::channel_index("vehicle.speed");
  const auto speed = trace_channel(*trace, "vehicle.speed");
  ASSERT_TRUE(speed);
  EXPECT_EQ((*speed)[0], static_cast<float>(0.1 + speed_index));
  EXPECT_EQ((*speed)[1], static_cast<float>(1000.25 + speed_index));
}

// Every channel of a whole frame (the copy with its positions fixed at compile time) is its
// frame position's value narrowed, as the look-up through the index gives it: values that
// do not fit a float exactly, negative zero and an infinity included.
TEST(LapTraceRecorder, WholeFrameRowsAreTheIndexedValuesNarrowed) {
  const auto index = varnell_core::analysis::trace_channel_index();
  std::vector<normalized::Values> frames;
  for (int f = 0; f < 3; ++f) {
    normalized::Values v{};
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = (f + 1) * 1.0000001 * (i + 0.1) - 37;
    frames.push_back(v);
  }
  frames[1][index[3].position] = -0.0;
  frames[2][index[5].position] = std::numeric_limits<double>::infinity();
  LapTraceRecorder recorder;
  for (std::size_t f = 0; f < frames.size(); ++f)
    recorder.push_trace_point(50.0 * static_cast<double>(f), 0, frames[f]);
  const auto trace = recorder.take_lap_trace();
  ASSERT_TRUE(trace);
  ASSERT_EQ(trace->channels.size(), index.size() + 1);
  for (std::size_t k = 0; k < index.size(); ++k) {
    ASSERT_EQ(trace->channels[k + 1].id, index[k].id);
    for (std::size_t f = 0; f < frames.size(); ++f) {
      const float want = static_cast<float>(frames[f][index[k].position]);
      const float got = trace->channels[k + 1].values[f];
      EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << index[k].id << " frame " << f;
    }
  }
}

TEST(LapTraceRecorder, ShortFrameGivesNaNForMissingPositions) {
  LapTraceRecorder recorder;
  // Covers motion.position.x (0) .. motion.position.z (2) only.
  recorder.push_trace_point(0, 1, std::vector<double>{5, 6, 7});
  const auto trace = recorder.take_lap_trace();
  ASSERT_TRUE(trace);
  ASSERT_EQ(trace->channels.size(), 3u);
  EXPECT_EQ(trace->channels[1].id, "motion.position.x");
  EXPECT_EQ(trace->channels[1].values, std::vector<float>{5});
  EXPECT_EQ(trace->channels[2].id, "motion.position.z");
  EXPECT_EQ(trace->channels[0].values, std::vector<float>{1});
}

TEST(LapTraceRecorder, TakeWithoutPointsGivesNothingAndTakeResets) {
  LapTraceRecorder recorder;
  EXPECT_FALSE(recorder.take_lap_trace());
  recorder.push_trace_point(varnell_test::kNaN, 0, frame_values(0));
  EXPECT_FALSE(recorder.take_lap_trace());

  recorder.push_trace_point(1000, 0, frame_values(0));
  ASSERT_TRUE(recorder.take_lap_trace());
  // The schedule starts over: a frame at 0 ms is due again.
  recorder.push_trace_point(0, 0, frame_values(0));
  EXPECT_EQ(times_taken(recorder), std::vector<float>{0});

  recorder.push_trace_point(500, 0, frame_values(0));
  recorder.new_live_trace();
  EXPECT_FALSE(recorder.take_lap_trace());
}

// A rewind keeps the leading points up to the new lap time in every column, and the next
// point is due 50 ms after the last kept one.
TEST(LapTraceRecorder, CutBackKeepsLeadingPointsAndReschedules) {
  struct Case {
    const char* name;
    double cut;
    std::vector<double> after;  // frames pushed after the cut
    std::vector<float> points;
  };
  const Case cases[] = {
      {"mid lap", 120, {121, 149, 150, 200}, {0, 50, 100, 150, 200}},
      {"on a point", 100, {149, 150}, {0, 50, 100, 150}},
      {"before the first", -1, {0, 50}, {0, 50}},
      {"past the end", 1000, {1000}, {0, 50, 100, 150, 200, 1000}},
  };
  const auto values = frame_values(0);
  for (const Case& c : cases) {
    LapTraceRecorder recorder;
    for (double t = 0; t <= 200; t += 50) recorder.push_trace_point(t, t / 10, values);
    recorder.cut_back(c.cut);
    for (double t : c.after) recorder.push_trace_point(t, t / 10, values);
    auto trace = recorder.take_lap_trace();
    ASSERT_TRUE(trace) << c.name;
    EXPECT_EQ(trace->time, c.points) << c.name;
    for (const auto& channel : trace->channels)
      EXPECT_EQ(channel.values.size(), c.points.size()) << c.name << " " << channel.id;
  }
}

// The room a lap's points took is used again by the next lap: each lap's trace holds its own
// values only, also after a rewind dropped points it had written.
TEST(LapTraceRecorder, EachLapHoldsItsOwnValues) {
  LapTraceRecorder recorder;
  for (double t = 0; t <= 200; t += 50) recorder.push_trace_point(t, t, frame_values(t));
  ASSERT_TRUE(recorder.take_lap_trace());
  for (double t = 0; t <= 200; t += 50) recorder.push_trace_point(t, t, frame_values(7 + t));
  recorder.cut_back(60);
  recorder.push_trace_point(110, 110, frame_values(3000));
  const auto trace = recorder.take_lap_trace();
  ASSERT_TRUE(trace);
  EXPECT_EQ(trace->time, (std::vector<float>{0, 50, 110}));
  const double rpm_index = normalized::channel_index("engine.rpm");
  const auto rpm = trace_channel(*trace, "engine.rpm");
  ASSERT_TRUE(rpm);
  EXPECT_EQ(
      std::vector<float>(rpm->begin(), rpm->end()),
      (std::vector<float>{static_cast<float>(7 + rpm_index), static_cast<float>(57 + rpm_index),
                          static_cast<float>(3000 + rpm_index)}));
  EXPECT_EQ(trace->channels[0].values, (std::vector<float>{0, 50, 110}));
}

TEST(TraceChannel, FirstChannelOfThatIdOrNothing) {
  varnell_core::analysis::LapTrace trace;
  trace.time = {0};
  trace.channels = {{"vehicle.speed", {1}}, {"vehicle.speed", {2}}, {"Inputs.brake", {3}}};
  const auto speed = trace_channel(trace, "vehicle.speed");
  ASSERT_TRUE(speed);
  EXPECT_EQ((*speed)[0], 1);
  EXPECT_FALSE(trace_channel(trace, "inputs.brake"));  // ids compare exactly
}

}  // namespace
