/*
 * Checks the position arithmetic of replay_state alone, with the time passed in and no samples
 * delivered. While playing, the position is the stored one plus the time since the last reading
 * multiplied by the speed, limited to the duration; while paused it is the stored one. The
 * duration is the time of the last sample.
 */
#include <gtest/gtest.h>

#include <limits>

#include "recorder/replay/replay_player.h"

namespace varnell_core::recorder::replay {
namespace {

using namespace std::chrono_literals;
using model::ReplayStatus;
using Clock = std::chrono::steady_clock;

const Clock::time_point kNow = Clock::time_point{} + 10h;

ReplaySource replay(double position, bool playing, double speed = 2.0,
                    std::uint32_t duration_ms = 60000) {
  ReplaySource source;
  source.path = "recordings/monza.gt7rec";
  // Only the times are given. The last one sets the duration, so duration_ms must not be below 16
  // if the times are to stay in order.
  source.samples = {{0}, {16}, {duration_ms}};
  source.position = position;
  source.playing = playing;
  source.speed = speed;
  // At kNow this makes 1500 ms of elapsed time, or 3000 ms of replay at the default speed of 2.
  source.last_reading = kNow - 1500ms;
  return source;
}

TEST(ReplayState, PlayingAdvancesFromTheLastReadingAtTheReplaySpeed) {
  const ReplayStatus status = replay_state(replay(10000, true), kNow);
  // 10,000 + 1500 * 2 = 13,000.
  EXPECT_EQ(status.positionMs, 13000.0);
  EXPECT_EQ(status.durationMs, 60000.0);
  EXPECT_EQ(status.path, "recordings/monza.gt7rec");
  EXPECT_TRUE(status.playing);
  EXPECT_EQ(status.speed, 2.0);
}

TEST(ReplayState, PlayingPositionStopsAtTheDuration) {
  // 59,000 + 3000 would be 62,000, past the end.
  EXPECT_EQ(replay_state(replay(59000, true), kNow).positionMs, 60000.0);
  // A stored position that is not a number must still give a usable one, here the duration,
  // although it compares false with every limit.
  auto nan = replay(std::numeric_limits<double>::quiet_NaN(), true);
  EXPECT_EQ(replay_state(nan, kNow).positionMs, 60000.0);
}

TEST(ReplayState, PausedKeepsTheStoredPosition) {
  const ReplayStatus status = replay_state(replay(42000, false), kNow + 1h);
  EXPECT_EQ(status.positionMs, 42000.0);
  EXPECT_FALSE(status.playing);
}

TEST(ReplayState, WithoutReadingOrWithAReadingAheadNoTimeHasPassed) {
  auto unread = replay(1000, true);
  unread.last_reading.reset();
  EXPECT_EQ(replay_state(unread, kNow).positionMs, 1000.0);
  auto ahead = replay(1000, true);
  // The elapsed time would be minus 5 seconds, moving the position back by 10,000 ms; it counts as
  // zero instead.
  ahead.last_reading = kNow + 5s;
  EXPECT_EQ(replay_state(ahead, kNow).positionMs, 1000.0);
}

TEST(ReplayState, RecordingWithoutSamplesHasNoDuration) {
  auto empty = replay(0, true);
  empty.samples.clear();
  const ReplayStatus status = replay_state(empty, kNow);
  EXPECT_EQ(status.durationMs, 0.0);
  EXPECT_EQ(status.positionMs, 0.0);
}

}  // namespace
}  // namespace varnell_core::recorder::replay
