/*
 * Sets laps, settings and inputs on a Harness, runs a frame and reads the resulting channels back
 * by name. The harness keeps its session between frames, so in tests with several frames the order
 * of the steps is part of the case. Further tests cover a new session's state, its reset and
 * sector boundaries, and the reader that turns JSON text into four floats.
 */
#include "session/live/session_channels.h"

#include <gtest/gtest.h>

#include <cmath>

#include "json/json.h"
#include "live_session_harness.h"
#include "session/live/vec4_json.h"

namespace varnell_test {
namespace {

using session::live::LapRecord;

// An invalid lap also gets a reason, and a lap made without a fuel argument has no fuel figure at
// all, which differs from having used 0.
LapRecord lap_record(int number, double time_ms, bool valid = true,
                     std::optional<double> fuel = std::nullopt) {
  LapRecord r;
  r.summary.number = number;
  r.summary.timeMs = time_ms;
  r.summary.valid = valid;
  if (!valid) r.summary.invalidReason = "partial lap";
  r.summary.fuelUsed = fuel;
  return r;
}

TEST(SessionChannels, LapStatisticsOfThreeValidLaps) {
  Harness h;
  h.s.laps = {lap_record(1, 90'000), lap_record(2, 91'000), lap_record(3, 92'000)};
  h.frame();
  EXPECT_EQ(h.value("timing.rollingAvgLap"), 91'000);
  // The deviations from 91,000 are -1,000, 0 and 1,000. Their squares sum to 2,000,000, and the
  // root of a third of that is 816.4966.
  EXPECT_NEAR(h.value("timing.lapConsistency"), 816.496580927726, 1e-9);
  EXPECT_EQ(h.value("timing.sessionBest"), 90'000);
  EXPECT_EQ(h.value("timing.lastVsBest"), 2'000);
  EXPECT_EQ(h.value("timing.lapsCompleted"), 3);

  // Replacing the list with a single lap leaves an average but no spread, so the consistency goes
  // back to NaN instead of keeping the earlier figure.
  h.s.laps = {lap_record(1, 90'000)};
  h.frame();
  EXPECT_TRUE(std::isnan(h.value("timing.lapConsistency")));
  EXPECT_EQ(h.value("timing.rollingAvgLap"), 90'000);
}

TEST(SessionChannels, FuelAveragesSkipTinyUseAndFollowTheWindow) {
  Harness h;
  h.s.laps = {lap_record(1, 90'000, true, 2.1), lap_record(2, 90'000, true, 2.0),
              lap_record(3, 90'000, true, 2.2), lap_record(4, 90'000, true, 0.0005)};
  h.settings.fuelWindow = 0;  // acts as 1
  h.frame();
  // Lap 4 used too little to count and takes no place among the three, so this is (2.1 + 2.0 +
  // 2.2) / 3.
  EXPECT_DOUBLE_EQ(h.value("fuel.avg3"), 2.1);
  EXPECT_DOUBLE_EQ(h.value("fuel.avgRolling"), 2.2);
  EXPECT_DOUBLE_EQ(h.value("fuel.avgAll"), 2.1);
  EXPECT_DOUBLE_EQ(h.value("fuel.usedLastLap"), 0.0005);  // the newest lap, whatever it used
  // The fuel left, 50, is divided by the rolling average, here the 2.2 of lap 3, and not by the
  // tiny use of the newest lap.
  EXPECT_DOUBLE_EQ(h.value("fuel.lapsRemaining"), 50 / 2.2);
}

TEST(SessionChannels, InvalidLapsExcludedFromAveragesButNotFromTheNewest) {
  Harness h;
  h.s.laps = {lap_record(1, 90'000, true, 2.0), lap_record(2, 95'000, false, 3.0)};
  h.frame();
  EXPECT_DOUBLE_EQ(h.value("fuel.avgAll"), 2.0);
  EXPECT_DOUBLE_EQ(h.value("fuel.usedLastLap"), 3.0);
  // The newest lap is compared even though it is invalid, but it cannot be the best: 95,000 -
  // 90,000.
  EXPECT_DOUBLE_EQ(h.value("timing.lastVsBest"), 5'000);
  h.settings.excludeInvalidLaps = false;
  h.frame();
  EXPECT_DOUBLE_EQ(h.value("fuel.avgAll"), 2.5);
}

TEST(SessionChannels, RaceLapsRemaining) {
  // A race of 10 laps, on lap 4 at a quarter of it.
  Harness h;
  // On lap 4, three laps are done plus a quarter of the fourth, so 10 - 3.25 leaves 6.75.
  h.in.total_laps = 10;
  h.in.lap_count = 4;
  h.in.lap_fraction = 0.25;
  h.frame();
  EXPECT_DOUBLE_EQ(h.value("timing.lapProgress"), 0.25);
  EXPECT_DOUBLE_EQ(h.value("session.raceLapsRemaining"), 6.75);

  // A timed race: 300,000 ms left, typical lap 90,000 ms, halfway round.
  Harness g;
  // The time left is worth 300,000 / 90,000 = 3.33 laps. From halfway round, the clock runs out
  // 3.83 laps after the start of this lap, and finishing the lap then under way makes 4, less the
  // 0.5 already driven: 3.5.
  g.s.laps = {lap_record(1, 90'000), lap_record(2, 90'000)};
  g.in.lap_count = 3;
  g.in.lap_fraction = 0.5;
  // The remaining time is an input to the frame, read from the channel values, so it has to be set
  // before frame() runs.
  g.values[normalized::channel_index("session.timeRemaining")] = 300'000;
  g.frame();
  EXPECT_DOUBLE_EQ(g.value("session.raceLapsRemaining"), 3.5);
}

// One harness goes through all the steps because each result depends on the progress remembered
// from the frames before.
TEST(SessionChannels, ProgressFallbacks) {
  Harness h;
  h.in.lap_fraction = 1.2;  // out of range: not a progress
  h.frame();
  EXPECT_TRUE(std::isnan(h.value("timing.lapProgress")));
  h.in.lap_fraction = 0.4;
  h.in.game_delta_ms = -350;
  h.frame();
  EXPECT_DOUBLE_EQ(h.value("timing.lapProgress"), 0.4);
  EXPECT_DOUBLE_EQ(h.value("delta.live"), -350);
  // This is the first frame with a delta, and a single reading gives no trend.
  EXPECT_TRUE(std::isnan(h.value("delta.trend")));
  h.in.lap_fraction = 1.2;  // the last known progress stands on a driving frame
  h.frame();
  EXPECT_DOUBLE_EQ(h.value("timing.lapProgress"), 0.4);
  // The fraction is still 1.2 here, so this frame has no usable reading and is off track; both are
  // needed to drop the 0.4.
  h.in.on_track = false;  // not driving and no reading: forgotten
  h.frame();
  h.in.on_track = true;
  // Back on track with the fraction still out of range, there is nothing left to fall back on.
  // Without the frame in between, 0.4 would have stood.
  h.frame();
  EXPECT_TRUE(std::isnan(h.value("timing.lapProgress")));
}

TEST(SessionChannels, EveryChannelWrittenAndStateNumber) {
  Harness h;
  // Fills the channels with a marker before the frame, so one that the frame skips still shows it.
  // NaN differs from 12345 and therefore counts as written.
  for (std::string_view id : session::live::kSessionChannelIds)
    h.values[*normalized::find_channel(id)] = 12345;
  h.in.lap_count = 0;
  h.frame();
  for (std::string_view id : session::live::kSessionChannelIds) EXPECT_NE(h.value(id), 12345) << id;
  EXPECT_EQ(h.value("session.state"), 3);  // ON_TRACK
  EXPECT_EQ(h.value("timing.lapsCompleted"), 0);
}

TEST(LiveSessionRecord, NewResetAndSectors) {
  Harness h;
  EXPECT_EQ(h.s.state, session::records::SessionState::Waiting);
  EXPECT_EQ(h.s.change_counter, 1u);
  EXPECT_TRUE(h.s.laps.empty());
  EXPECT_EQ(h.s.session_id.size(), 36u);
  EXPECT_EQ(h.s.sector_tracker.boundaries(), h.settings.defaultSectors);

  session::live::set_session_sectors(h.s, {0.5}, h.settings);
  EXPECT_EQ(h.s.sector_tracker.boundaries(), std::vector<double>{0.5});
  session::live::set_session_sectors(h.s, {}, h.settings);
  EXPECT_EQ(h.s.sector_tracker.boundaries(), h.settings.defaultSectors);

  // Copies the id first, because the reset replaces it inside the same session object.
  const std::string before = h.s.session_id;
  const auto started = session::live::reset_live_session(h.s, h.settings);
  // std::get throws when the returned event is of another kind, so this also checks that a reset
  // reports a started session.
  EXPECT_NE(std::get<session::records::SessionStarted>(started).sessionId, before);
  EXPECT_EQ(session::live::current_track_name(h.s), "Unknown Track");
}

TEST(Vec4Json, ReadsFourNumbersOrNulls) {
  const auto ok = session::live::deserialize_vec4(" [1, null, 3, 4]\n");
  ASSERT_TRUE(ok) << ok.error().message;
  EXPECT_EQ((*ok)[0], 1.0f);
  EXPECT_TRUE(std::isnan((*ok)[1]));
  EXPECT_EQ((*ok)[3], 4.0f);
  // `error` is only a part of the expected message, searched for in the full text. A fifth number
  // is reported as trailing characters, not as a wrong length, and -1e39 is a valid double but
  // lies beyond the range of a float.
  struct Case {
    const char* text;
    const char* error;
  };
  for (const Case& c :
       {Case{"[1,2,3]", "invalid length 3, expected an array of length 4"},
        Case{"[1,2,3,4,5]", "trailing characters"}, Case{"{\"a\":1}", "invalid type"},
        Case{"[1,2,3,\"4\"]", "invalid type"}, Case{"[1,2,", "EOF"},
        Case{"[1,2,3,-1e39]", "invalid value: floating point `-1e39`, expected a finite f32"}}) {
    const auto r = session::live::deserialize_vec4(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_NE(json::json_error_text(r.error()).find(c.error), std::string::npos)
        << c.text << ": " << json::json_error_text(r.error());
  }
}

}  // namespace
}  // namespace varnell_test
