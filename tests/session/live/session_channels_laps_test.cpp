// The lap statistics the session channels carry on every frame (best, rolling average,
// consistency, the fuel averages and the typical lap behind the fuel time), worked out
// without lists, equal bit for bit to the list-based figures they replaced, kept here as the
// oracle, over random sessions.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <vector>

#include "live_session_harness.h"
#include "util/median.h"

namespace varnell_test {
namespace {

using session::live::LapRecord;

// Adds in list order, oldest lap first for the lap times and fuel. Floating-point sums depend on
// that order, so changing it could break the bit-for-bit comparison. An empty list gives 0/0, a
// NaN, so the callers check for one first.
double mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return sum / static_cast<double>(v.size());
}

// Takes the last `count` values and keeps their order. Capping at the list size stops the iterator
// from stepping before the beginning: a window of 100 over 4 laps returns all 4.
std::vector<double> newest(const std::vector<double>& v, std::size_t count) {
  const std::size_t n = std::min(count, v.size());
  return {v.end() - static_cast<std::ptrdiff_t>(n), v.end()};
}

// NaN stands for a figure that does not exist, such as a best without a valid lap; expect_same
// then wants NaN from the channel as well.
struct Expected {
  double best = NAN, rolling_lap = NAN, consistency = NAN;
  double fuel_all = NAN, fuel_3 = NAN, fuel_5 = NAN, fuel_rolling = NAN, fuel_time = NAN;
};

// Rebuilds each figure from the whole lap list. The best, the rolling lap and the consistency use
// valid laps whatever the setting is, while the fuel list and the typical lap admit invalid laps
// when exclude_invalid is off.
Expected oracle(const std::vector<LapRecord>& laps, bool exclude_invalid, std::uint64_t window,
                double fuel_level) {
  Expected e;
  std::vector<double> valid_times, fuel, typical;
  std::optional<double> best;
  for (const LapRecord& r : laps) {
    const auto& l = r.summary;
    if (l.valid) {
      valid_times.push_back(l.timeMs);
      if (!best || l.timeMs < *best) best = l.timeMs;
    }
    // A lap without a fuel figure, or with 0.001 or less, is left out before the averages pick
    // their newest laps, so it does not use up a place in a window.
    if ((l.valid || !exclude_invalid) && l.fuelUsed && *l.fuelUsed > 0.001)
      fuel.push_back(*l.fuelUsed);
  }
  if (best) e.best = *best;
  if (!valid_times.empty()) {
    const auto recent = newest(valid_times, 5);
    e.rolling_lap = mean(recent);
    // The spread needs two laps and divides by their number, not by one less. Laps of 92,000 and
    // 90,000 have mean 91,000 and squares summing to 2,000,000, so the result is the root of
    // 1,000,000, which is 1,000 ms.
    if (recent.size() >= 2) {
      double sq = 0;
      for (double x : recent) sq += (x - e.rolling_lap) * (x - e.rolling_lap);
      e.consistency = std::sqrt(sq / static_cast<double>(recent.size()));
    }
  }
  // Goes from the newest lap back until seven are accepted. Skipped laps do not count towards the
  // seven, so the search may reach further back than seven laps.
  for (auto it = laps.rbegin(); it != laps.rend() && typical.size() < 7; ++it) {
    if (exclude_invalid && !it->summary.valid) continue;
    const double t = it->summary.timeMs;
    // Both limits are exclusive. The generated 400 ms laps stop here, but those of 150,000 ms pass
    // and are left to values_near_median.
    if (t > 1'000 && t < 3'600'000) typical.push_back(t);
  }
  const std::vector<double> near = util::values_near_median(typical);
  if (!fuel.empty()) {
    e.fuel_all = mean(fuel);
    e.fuel_3 = mean(newest(fuel, 3));
    e.fuel_5 = mean(newest(fuel, 5));
    // A window of 0 is raised to 1; otherwise the mean would be taken over an empty list.
    e.fuel_rolling = mean(newest(fuel, std::max<std::uint64_t>(window, 1)));
    // Laps left times the typical lap: 50 of fuel at 2.5 a lap is 20 laps, and at 90,000 ms each
    // that is 1,800,000 ms. Dividing before multiplying is part of the exact result.
    if (!near.empty()) e.fuel_time = fuel_level / e.fuel_rolling * mean(near);
  }
  return e;
}

// The channel's value against the figure as a channel holds it (NaN when not finite).
void expect_same(double got, double want, const char* what, int session) {
  if (!std::isfinite(want)) {
    EXPECT_TRUE(std::isnan(got)) << what << " in session " << session;
    return;
  }
  // Compares the bytes, so a difference in the last bit fails, and so would -0.0 against 0.0,
  // which == accepts.
  EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0)
      << what << " in session " << session << ": " << got << " vs " << want;
}

TEST(SessionChannelsLaps, FiguresWithoutListsEqualTheListFigures) {
  // The fixed seed repeats the same sessions on each run with the same standard library, so a
  // failing session number can be reproduced.
  std::mt19937_64 rng(50);
  std::uniform_real_distribution<double> time(88'000, 96'000), fuel(1.7, 2.6), unit(0, 1);
  for (int session = 0; session < 400; ++session) {
    Harness h;
    // The cycles of 2, 5 and 23 share no factor, so the first 230 sessions already pair each
    // setting and window with each lap count from 0 to 22.
    h.settings.excludeInvalidLaps = session % 2 == 0;
    h.settings.fuelWindow = std::array<std::uint64_t, 5>{0, 1, 3, 7, 100}[session % 5];
    const int count = session % 23;
    for (int i = 0; i < count; ++i) {
      LapRecord r;
      r.summary.number = i + 1;
      const double kind = unit(rng);
      r.summary.timeMs = kind < 0.1 ? 400 : kind < 0.2 ? 150'000 : time(rng);  // outliers
      r.summary.valid = unit(rng) < 0.75;
      // One draw decides the fuel case: up to 0.15 the lap has no figure, below 0.25 it has one
      // too small to count, and above that a normal one.
      const double f = unit(rng);
      if (f > 0.15) r.summary.fuelUsed = f < 0.25 ? 0.0004 : fuel(rng);
      h.s.laps.push_back(r);
    }
    h.frame();
    const Expected e =
        oracle(h.s.laps, h.settings.excludeInvalidLaps, h.settings.fuelWindow, h.in.fuel_level);
    expect_same(h.value("timing.sessionBest"), e.best, "best", session);
    expect_same(h.value("timing.rollingAvgLap"), e.rolling_lap, "rolling lap", session);
    expect_same(h.value("timing.lapConsistency"), e.consistency, "consistency", session);
    expect_same(h.value("fuel.avgAll"), e.fuel_all, "fuel all", session);
    expect_same(h.value("fuel.avg3"), e.fuel_3, "fuel 3", session);
    expect_same(h.value("fuel.avg5"), e.fuel_5, "fuel 5", session);
    expect_same(h.value("fuel.avgRolling"), e.fuel_rolling, "fuel rolling", session);
    expect_same(h.value("fuel.timeRemaining"), e.fuel_time, "fuel time", session);
    // Stops after the first session with a failure, so one fault does not print hundreds of
    // messages.
    if (::testing::Test::HasFailure()) return;
  }
}

// The figures are kept between frames; each way the list or its settings change shows on the
// next frame.
TEST(SessionChannelsLaps, FiguresFollowTheListAndSettingsFromFrameToFrame) {
  Harness h;
  auto lap = [](const char* id, double time_ms, bool valid, double fuel = 2.0) {
    LapRecord r;
    r.summary.lapId = id;
    r.summary.timeMs = time_ms;
    r.summary.valid = valid;
    r.summary.fuelUsed = fuel;
    return r;
  };
  h.settings.excludeInvalidLaps = true;
  h.s.laps.push_back(lap("a", 92'000, true));
  h.frame();
  EXPECT_EQ(h.value("timing.sessionBest"), 92'000);
  h.s.laps.push_back(lap("b", 90'000, true));
  h.frame();
  EXPECT_EQ(h.value("timing.sessionBest"), 90'000) << "a lap added";
  h.s.laps.push_back(lap("c", 89'000, false, 5.0));
  h.frame();
  EXPECT_EQ(h.value("timing.sessionBest"), 90'000) << "an invalid lap is no best";
  EXPECT_EQ(h.value("timing.rollingAvgLap"), 91'000);
  EXPECT_EQ(h.value("fuel.avgAll"), 2.0);
  // No lap is added here, only the setting changes. Lap c now counts, and (2 + 2 + 5) / 3 gives
  // 3.0.
  h.settings.excludeInvalidLaps = false;
  h.frame();
  EXPECT_EQ(h.value("fuel.avgAll"), 3.0) << "the setting changes which laps count";
  h.settings.fuelWindow = 1;
  h.frame();
  EXPECT_EQ(h.value("fuel.avgRolling"), 5.0) << "and the window how many";
  session::live::reset_live_session(h.s, h.settings);
  h.frame();
  EXPECT_TRUE(std::isnan(h.value("timing.sessionBest"))) << "a new session has no laps";
  // The same count and the same newest id as before, in a new session.
  h.s.laps.push_back(lap("x", 95'000, true));
  h.s.laps.push_back(lap("y", 97'000, true));
  h.s.laps.push_back(lap("c", 96'000, true));
  h.frame();
  // The old session's best was 90,000, so that value here would mean a kept figure had outlived
  // the reset.
  EXPECT_EQ(h.value("timing.sessionBest"), 95'000);
}

}  // namespace
}  // namespace varnell_test
