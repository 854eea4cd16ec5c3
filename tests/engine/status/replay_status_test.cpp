/*
 * Checks how a replay's state becomes the status shown at a given time, and how that status is
 * written as JSON. One helper builds a replay last read 1.5 seconds before a fixed `kNow`, and
 * each test changes the field that matters, so no result depends on the real clock.
 */
#include "engine/status/replay_status.h"

#include <gtest/gtest.h>

#include <limits>

#include "json/json.h"

namespace varnell_core::engine::status {
namespace {

using namespace std::chrono_literals;
using recorder::replay::ReplaySource;
using Clock = std::chrono::steady_clock;

const Clock::time_point kNow = Clock::time_point{} + 10h;

ReplaySource replay(double position, bool playing, double speed = 2.0,
                    std::uint32_t duration_ms = 60000) {
  ReplaySource source;
  source.path = "recordings/monza.gt7rec";
  // The last sample's time serves as the duration of the recording.
  source.samples = {{0}, {16}, {duration_ms}};
  source.position = position;
  source.playing = playing;
  source.speed = speed;
  source.last_reading = kNow - 1500ms;
  return source;
}

TEST(ReplayStatus, PlayingAdvancesFromTheLastReadingAtTheReplaySpeed) {
  const ReplayStatus status = replay_status(replay(10000, true), kNow);
  // 1500 ms at speed 2 are 3000 ms, added to 10000.
  EXPECT_EQ(status.position_ms, 13000.0);
  EXPECT_EQ(status.duration_ms, 60000.0);
  EXPECT_EQ(status.path, "recordings/monza.gt7rec");
  EXPECT_TRUE(status.playing);
  EXPECT_EQ(status.speed, 2.0);
}

TEST(ReplayStatus, PlayingPositionStopsAtTheDuration) {
  // 59000 + 3000 would be 62000, so the duration caps it. A NaN position must also end at the
  // duration rather than pass through.
  EXPECT_EQ(replay_status(replay(59000, true), kNow).position_ms, 60000.0);
  auto nan = replay(std::numeric_limits<double>::quiet_NaN(), true);
  EXPECT_EQ(replay_status(nan, kNow).position_ms, 60000.0);
}

TEST(ReplayStatus, PausedKeepsTheStoredPosition) {
  const ReplayStatus status = replay_status(replay(42000, false), kNow + 1h);
  EXPECT_EQ(status.position_ms, 42000.0);
  EXPECT_FALSE(status.playing);
}

TEST(ReplayStatus, WithoutReadingOrWithAReadingAheadNoTimeHasPassed) {
  auto unread = replay(1000, true);
  unread.last_reading.reset();
  EXPECT_EQ(replay_status(unread, kNow).position_ms, 1000.0);
  auto ahead = replay(1000, true);
  // A negative span counts as zero; otherwise 5 s at speed 2 would take 10000 off the position.
  ahead.last_reading = kNow + 5s;
  EXPECT_EQ(replay_status(ahead, kNow).position_ms, 1000.0);
}

TEST(ReplayStatus, RecordingWithoutSamplesHasNoDuration) {
  auto empty = replay(0, true);
  empty.samples.clear();
  const ReplayStatus status = replay_status(empty, kNow);
  EXPECT_EQ(status.duration_ms, 0.0);
  // The cap applies here too: with a duration of 0 the elapsed 3000 ms add nothing.
  EXPECT_EQ(status.position_ms, 0.0);
}

TEST(ReplayStatus, WritesTheReplayMemberOfTheStatus) {
  json::Writer out;
  write_replay_status(out, replay_status(replay(10000, true), kNow));
  EXPECT_EQ(out.text(), R"({"path":"recordings/monza.gt7rec","playing":true,"speed":2.0,)"
                        R"("positionMs":13000.0,"durationMs":60000.0})");
}

}  // namespace
}  // namespace varnell_core::engine::status
