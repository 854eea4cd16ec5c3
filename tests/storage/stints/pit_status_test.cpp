/*
 * Checks how trace_pit_status answers Yes, No or Unknown for one lap's trace and how it counts the
 * values it looked at. Each table case takes a fresh 2,000-point trace from pit_trace, spoils or
 * shifts one aspect of it and compares the answer with the expected one. The cases come in pairs
 * around a limit where there is one, so a limit moved by a small step turns a case red. A second
 * test pins the counter that the caller passes in and that the function adds to.
 */
#include "storage/stints/pit_status.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "storage/stints/stint_fixtures.h"

namespace varnell_core::storage::stints {
namespace {

using analysis::LapTrace;
using varnell_test::stints::pit_trace;

// The fixture's last point is at 1,999 x 50 = 99,950 ms, so the unchanged trace covers nearly this
// whole lap.
constexpr double kLapMs = 100'000;

TEST(TracePitStatus, TellsYesNoAndUnknown) {
  struct Case {
    std::function<void(LapTrace&)> change;
    double time_ms;
    PitLaneStatus status;
    const char* why;
  };
  // Leaves a last time of 79,950 ms, under 90 % of 100,000. The distance channel keeps its 2,000
  // values, and the Yes case below shows that this does not prevent an answer.
  const auto cut = [](LapTrace& t) {  // the first 80 % of the lap
    t.time.resize(1600);
    t.channels[1].values.resize(1600);
  };
  // The last time, 99,900 ms, is well past both lap times used with it, so the number of points
  // decides: 55,555 / 50 x 0.9 = 999.99 is met by 1,000 points, 55,556 gives 1,000.008 and is not.
  const auto sparse = [](LapTrace& t) {  // 1,000 points 100 ms apart
    t.time.resize(1000);
    for (auto& c : t.channels) c.values.resize(1000);
    for (std::size_t i = 0; i < t.time.size(); ++i) t.time[i] = static_cast<float>(i * 100);
  };
  // A single 1.0 proves Yes even on a cut trace, while No needs a complete one. For the two lap
  // times near 111,055, 90 % is 99,949.5 and 99,950.4 ms, on either side of the last point at
  // 99,950.
  const Case cases[] = {
      {[](LapTrace&) {}, kLapMs, PitLaneStatus::No, "a complete all-zero trace"},
      {cut, kLapMs, PitLaneStatus::Unknown, "the same trace cut at 80 %"},
      {[&](LapTrace& t) {
         cut(t);
         t.channels[1].values[900] = 1;
       },
       kLapMs, PitLaneStatus::Yes, "one 1.0 on a cut trace"},
      {[](LapTrace& t) { t.channels[1].values.back() = 1; }, kLapMs, PitLaneStatus::Yes,
       "one 1.0 at the end"},
      {[](LapTrace& t) { t.channels[1].values[5] = 0.5f; }, kLapMs, PitLaneStatus::Unknown,
       "a value neither 0 nor 1"},
      {[](LapTrace& t) { t.channels[1].values[5] = std::nanf(""); }, kLapMs, PitLaneStatus::Unknown,
       "a NaN"},
      {[](LapTrace& t) {
         for (float& v : t.time) v += 1'500;
       },
       kLapMs, PitLaneStatus::Unknown, "a first time of 1,500 ms"},
      {[](LapTrace& t) {
         for (float& v : t.time) v += 1'000;
       },
       kLapMs, PitLaneStatus::No, "a first time of 1,000 ms"},
      {[](LapTrace& t) { t.time.front() = -1; }, kLapMs, PitLaneStatus::Unknown,
       "a negative first time"},
      {[](LapTrace& t) {
         // The step from point 999 to 1,000 grows from 50 to 1,050 ms; the steps after it stay at
         // 50.
         for (std::size_t i = 1000; i < t.time.size(); ++i) t.time[i] += 1'000;
       },
       kLapMs, PitLaneStatus::Unknown, "a step of 1,050 ms"},
      {[](LapTrace& t) {
         for (std::size_t i = 1000; i < t.time.size(); ++i) t.time[i] += 950;
       },
       kLapMs, PitLaneStatus::No, "a step of exactly 1,000 ms"},
      {[](LapTrace& t) { t.time[10] = t.time[9]; }, kLapMs, PitLaneStatus::Unknown,
       "a time that does not rise"},
      {[](LapTrace& t) { t.time[10] = std::numeric_limits<float>::infinity(); }, kLapMs,
       PitLaneStatus::Unknown, "an infinite time"},
      {[](LapTrace& t) { t.channels[1].values.pop_back(); }, kLapMs, PitLaneStatus::Unknown,
       "one value fewer than points"},
      {[](LapTrace& t) { t.channels[1].id = "flags.inPit"; }, kLapMs, PitLaneStatus::Unknown,
       "no pit-lane channel"},
      {[](LapTrace&) {}, 0, PitLaneStatus::Unknown, "no lap time"},
      {[](LapTrace&) {}, std::nan(""), PitLaneStatus::Unknown, "a NaN lap time"},
      {[](LapTrace&) {}, 111'055, PitLaneStatus::No, "a last time just within 90 % of the lap"},
      {[](LapTrace&) {}, 111'056, PitLaneStatus::Unknown, "a last time short of 90 %"},
      {sparse, 55'555, PitLaneStatus::No, "just enough points (one per 100 ms)"},
      {sparse, 55'556, PitLaneStatus::Unknown, "fewer than 90 % of one point per 50 ms"},
      {[](LapTrace& t) {
         // Times and values are emptied together, so their lengths still agree and the missing
         // points alone give Unknown.
         t.time.clear();
         for (auto& c : t.channels) c.values.clear();
       },
       kLapMs, PitLaneStatus::Unknown, "no points"},
  };
  for (const Case& c : cases) {
    LapTrace trace = pit_trace(2'000, 0);
    c.change(trace);
    std::uint64_t decoded = 0;
    EXPECT_EQ(trace_pit_status(trace, c.time_ms, decoded), c.status) << c.why;
  }
}

TEST(TracePitStatus, CountsPointsTimesChannelsPlusOne) {
  LapTrace trace = pit_trace(2'000, 0);
  trace.channels[1].id = "other";
  // Starts at 7 to show that the function adds to the caller's count instead of setting it. The
  // factor 3 is the time column plus two channels.
  std::uint64_t decoded = 7;
  EXPECT_EQ(trace_pit_status(trace, kLapMs, decoded), PitLaneStatus::Unknown);
  EXPECT_EQ(decoded, 7u + 2'000u * 3u) << "counted also without the pit-lane channel";
}

}  // namespace
}  // namespace varnell_core::storage::stints
