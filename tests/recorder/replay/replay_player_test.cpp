/*
 * Tests loading and playing a recording against a clock that the tests advance by hand, which
 * makes positions exact. A ReplaySource keeps the samples, a stored position, the clock reading
 * that position belongs to, and the index of the next sample to deliver. Pause, play, speed and
 * seek change the source, replay_state works out the position for a given time, and poll_replay
 * hands over the samples that have come due and moves the index on. Reading a position delivers
 * nothing, so a replay notices its end only when it is polled.
 */
#include "recorder/replay/replay_player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "support/manual_clock.h"
#include "support/paths.h"
#include "support/recording_bytes.h"

namespace varnell_core::recorder::replay {
namespace {

using namespace std::chrono_literals;
using varnell_test::Bytes;

// A loaded replay of samples at the given times (payload: the sample's number).
ReplaySource replay_of(const std::vector<std::uint32_t>& times, varnell_test::ManualClock& clock) {
  // Fields not set here keep their defaults. The tests count on a fresh source playing at speed 1
  // from position 0.
  ReplaySource source;
  source.path = "recordings/session-1.gt7rec";
  for (std::size_t i = 0; i < times.size(); ++i)
    source.samples.push_back({times[i], 3, {static_cast<std::uint8_t>(i)}});
  // Playback time is measured from this reading, and without one no time would pass.
  source.last_reading = clock.now();
  return source;
}

// Every 16 ms from 0, `count` samples.
std::vector<std::uint32_t> every_16ms(std::size_t count) {
  std::vector<std::uint32_t> times;
  for (std::size_t i = 0; i < count; ++i) times.push_back(static_cast<std::uint32_t>(16 * i));
  return times;
}

// Takes the source as const, so looking at the position neither delivers samples nor pauses the
// replay.
double position(const ReplaySource& source, varnell_test::ManualClock& clock) {
  return replay_state(source, clock.now()).positionMs;
}

TEST(LoadReplay, RecordingOnDiskPlaysFromTheStart) {
  varnell_test::TempDir dir;
  varnell_test::ManualClock clock;
  // The clock is moved away from its starting point so that a replay which took the absolute clock
  // time for its position would not begin at 0.
  clock.advance(5h);
  Bytes samples;
  varnell_test::append_sample(samples, 0, 4, 368);
  varnell_test::append_sample(samples, 0, 4, 368);
  varnell_test::append_sample(samples, 17, 1, 296);
  varnell_test::write_file(dir / "a.gt7rec", varnell_test::as_text(varnell_test::recording_bytes(
                                                 varnell_test::meta_json(), samples)));
  auto loaded = load_replay(dir / "a.gt7rec", clock);
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(loaded->meta.trackName, "Spa");
  EXPECT_EQ(loaded->path, (dir / "a.gt7rec").string());
  EXPECT_TRUE(loaded->playing);
  EXPECT_EQ(loaded->speed, 1.0);
  EXPECT_EQ(loaded->next, 0u);
  EXPECT_EQ(loaded->last_reading, clock.now());

  // The first poll right after the load: every sample at time 0.
  auto first = poll_replay(*loaded, clock);
  ASSERT_EQ(first.size(), 2u);
  // The sample was written with type 4 and comes back as kind 3: the kind is one less than the
  // type in the file.
  EXPECT_EQ(first[1].kind, 3);
  EXPECT_EQ(first[1].payload.size(), 368u);
  // The third sample lies at 17 ms. At 16 ms nothing is due, and one millisecond later it is,
  // since a sample is due as soon as the position equals its time.
  clock.advance(16ms);
  EXPECT_TRUE(poll_replay(*loaded, clock).empty());
  clock.advance(1ms);
  EXPECT_EQ(poll_replay(*loaded, clock).size(), 1u);
}

TEST(LoadReplay, RefusalsKeepTheirSentence) {
  varnell_test::TempDir dir;
  varnell_test::ManualClock clock;
  // This file has a valid header and no samples, so it is refused for having nothing to play and
  // not for its format.
  varnell_test::write_file(
      dir / "empty.gt7rec",
      varnell_test::as_text(varnell_test::recording_bytes(varnell_test::meta_json(), {})));
  varnell_test::write_file(dir / "other.gt7rec", "not a recording at all");
  struct Case {
    const char* name;
    const char* error;
  } const cases[] = {
      {"empty.gt7rec", "recording contains no telemetry"},
      {"other.gt7rec", "not a GT7 recording"},
      {"missing.gt7rec", "No such file or directory"},
  };
  for (const Case& c : cases) {
    auto loaded = load_replay(dir / c.name, clock);
    ASSERT_FALSE(loaded) << c.name;
    EXPECT_EQ(loaded.error(), c.error) << c.name;
  }
}

TEST(ReplayClock, SpeedTwoReadsTwoSecondsAfterOne) {
  varnell_test::ManualClock clock;
  ReplaySource source = replay_of(every_16ms(1000), clock);
  set_replay_speed(source, 2.0, clock);
  clock.advance(1s);
  EXPECT_EQ(position(source, clock), 2000.0);
  // 2000 / 16 = 125 steps, plus the sample at 0, gives 126; the one exactly at 2000 ms is
  // included.
  EXPECT_EQ(poll_replay(source, clock).size(), 126u);  // 0, 16, ..., 2000
}

TEST(PollReplay, SixHundredDueSamplesComeIn241241And118) {
  varnell_test::ManualClock clock;
  ReplaySource source = replay_of(every_16ms(700), clock);
  // 599 * 16 = 9584, so the position falls exactly on sample 599 and 600 samples are due.
  clock.advance(9584ms);  // samples 0 to 599 due, the next at 9,600 ms
  std::vector<std::size_t> sizes;
  std::vector<std::uint8_t> seen;
  // The clock stands still between these polls. One poll hands over at most 241 samples here, and
  // the rest wait for the next, because the index remembers where delivery stopped: 241 + 241 +
  // 118 = 600, then nothing.
  for (int i = 0; i < 4; ++i) {
    auto due = poll_replay(source, clock);
    sizes.push_back(due.size());
    for (const auto& s : due) seen.push_back(s.payload[0]);
  }
  EXPECT_EQ(sizes, (std::vector<std::size_t>{241, 241, 118, 0}));
  ASSERT_EQ(seen.size(), 600u);
  // The payload is one byte, so sample 256 carries 0 again and the expected number is cut down the
  // same way.
  for (std::size_t i = 0; i < seen.size(); ++i)
    ASSERT_EQ(seen[i], static_cast<std::uint8_t>(i)) << i;  // none lost or repeated
  // A hundred samples are still to come, so catching up must not be taken for the end.
  EXPECT_TRUE(source.playing);
}

TEST(PollReplay, PausesItselfAtTheEnd) {
  varnell_test::ManualClock clock;
  ReplaySource source = replay_of({0, 100, 200}, clock);
  clock.advance(150ms);
  EXPECT_EQ(poll_replay(source, clock).size(), 2u);
  // The position would now be 5150 ms but is limited to the last sample's time, 200. This poll
  // delivers that sample and pauses the replay.
  clock.advance(5s);
  EXPECT_EQ(poll_replay(source, clock).size(), 1u);
  const auto state = replay_state(source, clock.now());
  EXPECT_FALSE(state.playing);
  EXPECT_EQ(state.positionMs, 200.0);
  EXPECT_EQ(state.durationMs, 200.0);
  clock.advance(5s);
  EXPECT_TRUE(poll_replay(source, clock).empty());
  EXPECT_EQ(position(source, clock), 200.0);
}

TEST(ReplayTransitions, PauseAndPlayKeepThePosition) {
  varnell_test::ManualClock clock;
  ReplaySource source = replay_of(every_16ms(1000), clock);
  // At 1500 ms the samples 0 to 93 are due, but none has been polled. The pause has to leave them
  // undelivered, which is why the index is still 0 below.
  clock.advance(1500ms);
  pause_replay(source, clock);
  EXPECT_FALSE(source.playing);
  clock.advance(1h);
  EXPECT_EQ(position(source, clock), 1500.0);
  EXPECT_TRUE(poll_replay(source, clock).empty());  // paused: nothing, nothing changed
  EXPECT_EQ(source.next, 0u);
  // Playing takes a new clock reading. With the old one, the hour spent paused would count as
  // playing time.
  play_replay(source, clock);
  EXPECT_EQ(position(source, clock), 1500.0);  // from the pause, not from its time
  clock.advance(500ms);
  EXPECT_EQ(position(source, clock), 2000.0);
}

// Speeds are limited to the range 0.1 to 8, and a value that is not a number gives normal speed.
TEST(ReplayTransitions, SpeedIsLimitedAndThePositionKept) {
  struct Case {
    double asked, speed;
  } const cases[] = {{0.01, 0.1}, {20, 8.0}, {0.5, 0.5}, {std::nan(""), 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.asked);
    varnell_test::ManualClock clock;
    // The samples reach 159,984 ms, well past the furthest position tested (3000 + 10,000 * 8 =
    // 83,000), so the limit at the end cannot affect the result.
    ReplaySource source = replay_of(every_16ms(10'000), clock);
    clock.advance(3s);
    // The three seconds already played ran at speed 1 and have to be added to the stored position
    // before the speed changes; otherwise they would be counted again at the new speed.
    set_replay_speed(source, c.asked, clock);
    EXPECT_EQ(source.speed, c.speed);
    EXPECT_EQ(position(source, clock), 3000.0);
    clock.advance(10s);
    // At speed 0.1 this is 4000 ms. The comparison allows for rounding because 0.1 has no exact
    // binary form.
    EXPECT_DOUBLE_EQ(position(source, clock), 3000.0 + 10'000 * c.speed);
  }
}

TEST(ReplayTransitions, SeekLimitsTheTargetAndCountsSamplesAtOrBeforeIt) {
  struct Case {
    double target;
    double position;
    std::size_t next;
  } const cases[] = {
      {-5000, 0, 2},         // at 0: both samples of time 0 delivered
      {1'000'000, 400, 6},   // past the end: the duration
      {150, 150, 4},         // between 100 and 200
      {200, 200, 5},         // onto a sample: that one delivered
      {std::nan(""), 0, 2},  // no number: the start
      {std::numeric_limits<double>::infinity(), 400, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    varnell_test::ManualClock clock;
    ReplaySource source = replay_of({0, 0, 100, 100, 200, 400}, clock);
    // Time has passed since the last reading, and the seek must discard it: a target of 150 gives
    // 150, not 200.
    clock.advance(50ms);
    seek_replay(source, c.target, clock);
    EXPECT_EQ(source.next, c.next);
    EXPECT_EQ(position(source, clock), c.position);
    EXPECT_TRUE(source.playing);
  }
  varnell_test::ManualClock clock;
  ReplaySource paused = replay_of({0, 100}, clock);
  pause_replay(paused, clock);
  seek_replay(paused, 50, clock);
  EXPECT_FALSE(paused.playing);  // a seek neither plays nor pauses
}

TEST(ReplayTransitions, PlayAtTheEndRestarts) {
  varnell_test::ManualClock clock;
  ReplaySource source = replay_of({0, 100}, clock);
  clock.advance(1s);
  EXPECT_EQ(poll_replay(source, clock).size(), 2u);
  EXPECT_FALSE(source.playing);
  clock.advance(1s);
  // Play at the end goes back to the start and takes a new reading, so the second spent paused
  // does not count and only the sample at 0 is due.
  play_replay(source, clock);
  EXPECT_TRUE(source.playing);
  EXPECT_EQ(source.next, 0u);
  EXPECT_EQ(position(source, clock), 0.0);
  EXPECT_EQ(poll_replay(source, clock).size(), 1u);
}

}  // namespace
}  // namespace varnell_core::recorder::replay
