/*
 * Checks the replay commands (seek, play, pause, speed, restart) on a recording built in memory
 * from 60 demo packets. ReplayRig places it in the source slot, and the tests send commands
 * through apply() and compare the player's position, its next index and the session id. The next
 * index is that of the first sample not yet fed, so after a seek it equals the number fed since
 * the session began. Going forward keeps the session; going back or starting over gives a new one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine_rig.h"
#include "gt7/demo/demo_state.h"
#include "gt7/protocol/raw/packet_layout.h"

namespace varnell_core::engine::loop {
namespace {

using namespace std::chrono_literals;
using model::StatusSource;
namespace cmd = command;

constexpr int kSamples = 60;  // one second of layout C, a sample every 16 ms

// A loaded GT7 replay of consecutive demo packets at 0, 16, 32 ... 944 ms, paused at 0.
Replay demo_replay(Instant now) {
  Replay replay;
  replay.player.path = "/tmp/lap.gt7rec";
  auto demo = gt7::demo::build_demo_track(gt7::protocol::raw::PacketType::C);
  // One demo state is stepped through the whole loop, so each packet carries on from the one
  // before. The last sample lies at 16 * 59 = 944 ms, which is also the replay's duration.
  for (int i = 0; i < kSamples; ++i)
    replay.player.samples.push_back(
        {static_cast<std::uint32_t>(16 * i), 3,
         gt7::protocol::raw::encode_demo_packet(gt7::demo::step_demo_physics(demo))});
  replay.player.playing = false;
  // A playing replay moves on by the clock time since this reading, so it has to start at the
  // rig's present time.
  replay.player.last_reading = now;
  return replay;
}

struct ReplayRig : Rig {
  ReplayRig() {
    s().slot.kind = StatusSource::Replay;
    s().slot.source = demo_replay(clock.now());
  }
  // Fetched from the slot on each call, since a command may replace what the slot holds; std::get
  // throws if that is no longer a Replay.
  recorder::replay::ReplaySource& player() { return std::get<Replay>(s().slot.source).player; }
  // The samples fed into the session since it started (each advances the frame by 1/60 s).
  long fed() const { return std::lround(state->frame.t * 60 / 1000); }
  std::string session() const { return state->session.session_id; }
};

TEST(ReplaySeek, LimitsTheTargetAndIncludesASampleAtIt) {
  struct Case {
    double target;
    double position;
    std::size_t next;
  };
  // Targets outside the recording are limited to 0 and 944, and NaN goes to 0, where the sample at
  // 0 ms is still fed. A target of 33 keeps its exact position but feeds the same three samples as
  // 32 (0, 16 and 32), as the next one lies at 48.
  const Case cases[] = {
      {-5, 0, 1}, {1e9, 944, kSamples}, {32, 32, 3}, {33, 33, 3}, {std::nan(""), 0, 1}};
  for (const Case& c : cases) {
    ReplayRig rig;
    rig.apply(cmd::ReplaySeek{c.target});
    EXPECT_EQ(rig.player().position, c.position) << c.target;
    EXPECT_EQ(rig.player().next, c.next) << c.target;
    EXPECT_EQ(rig.fed(), static_cast<long>(c.next)) << c.target;
    EXPECT_FALSE(rig.player().playing) << "paused stays paused";
  }
}

TEST(ReplaySeek, ForwardFeedsOnlyTheSamplesBetweenBackwardRebuilds) {
  ReplayRig rig;
  rig.apply(cmd::ReplaySeek{160});  // samples 0..10
  const std::string first = rig.session();
  rig.host->clear();
  rig.apply(cmd::ReplaySeek{480});  // samples 11..30
  EXPECT_EQ(rig.session(), first) << "forward: the same session";
  // 480 / 16 = 30, so samples 0 to 30 have been fed. Had the seek started over within the same
  // session, the count would be 42.
  EXPECT_EQ(rig.fed(), 31);
  EXPECT_EQ(rig.kinds(), (std::vector<EventKind>{EventKind::Frame, EventKind::Session,
                                                 EventKind::Standings, EventKind::Status}))
      << "no frame per fed sample";
  rig.apply(cmd::ReplaySeek{96});
  EXPECT_NE(rig.session(), first) << "backward: rebuilt from the start";
  // 96 / 16 = 6, so samples 0 to 6 were fed again from the start. Fed samples cannot be taken back
  // out of a session, hence the new one.
  EXPECT_EQ(rig.fed(), 7);
  EXPECT_TRUE(std::holds_alternative<Replay>(rig.s().slot.source)) << "back in the slot";
}

TEST(ReplaySeek, APlayingReplayPlaysOnAndOneAtTheEndStartsAgainOnANewSession) {
  ReplayRig rig;
  rig.apply(cmd::ReplayPlay{});
  ASSERT_TRUE(rig.player().playing);
  rig.apply(cmd::ReplaySeek{320});
  EXPECT_TRUE(rig.player().playing);
  EXPECT_EQ(rig.player().position, 320);
  const std::string before = rig.session();
  // The target is limited to 944 ms, the end. This rewind differs from a seek to 0: not even the
  // sample at 0 ms is fed yet, so next and fed() are both 0.
  rig.apply(cmd::ReplaySeek{5000});  // to the end while playing: rewound at once
  EXPECT_TRUE(rig.player().playing);
  EXPECT_EQ(rig.player().next, 0u);
  EXPECT_EQ(rig.player().position, 0);
  EXPECT_NE(rig.session(), before) << "no lap comes twice";
  EXPECT_EQ(rig.fed(), 0);
}

TEST(ReplayPlay, AtTheEndRestartsFromTheFirstSampleOnANewSession) {
  ReplayRig rig;
  // Paused, the replay stays at the end with next one past the last index, 59. The rewind comes
  // with the play command.
  rig.apply(cmd::ReplaySeek{944});
  ASSERT_EQ(rig.player().next, static_cast<std::size_t>(kSamples));
  const std::string before = rig.session();
  rig.host->clear();
  rig.apply(cmd::ReplayPlay{});
  EXPECT_TRUE(rig.player().playing);
  EXPECT_EQ(rig.player().position, 0);
  EXPECT_EQ(rig.player().next, 1u) << "a seek to 0: the sample at 0 ms is fed";
  EXPECT_EQ(rig.fed(), 1);
  EXPECT_NE(rig.session(), before);
  EXPECT_EQ(rig.last(EventKind::Status).at("replay").at("playing"), true);
}

TEST(ReplaySpeed, ClampedAndTheClockContinuous) {
  ReplayRig rig;
  rig.apply(cmd::ReplayPlay{});
  rig.net.clock.advance(100ms);
  // Position is brought up to date before the speed changes: 100 ms at speed 1 gives 100. The
  // requested 20 is limited to 8, so the next 50 ms add 400 and give 500. Without that order, time
  // already played would be counted at the new speed.
  rig.apply(cmd::ReplaySpeed{20});
  EXPECT_EQ(rig.player().speed, 8);
  EXPECT_DOUBLE_EQ(rig.player().position, 100) << "banked at the old speed";
  rig.net.clock.advance(50ms);
  rig.apply(cmd::ReplaySpeed{0});
  EXPECT_DOUBLE_EQ(rig.player().speed, 0.1);
  EXPECT_DOUBLE_EQ(rig.player().position, 500);
  rig.host->clear();
  rig.apply(cmd::ReplayPause{});
  EXPECT_FALSE(rig.player().playing);
  EXPECT_EQ(rig.host->count(EventKind::Status), 1u);
}

TEST(ReplayCommands, WithoutAReplaySeekAndRestartDoNothingTheOthersOnlyTheStatus) {
  struct Case {
    // A plain function pointer is enough because the lambdas capture nothing; each call makes a
    // fresh command.
    cmd::CommandBody (*make)();
    std::size_t statuses;
  };
  const Case cases[] = {
      {[] { return cmd::CommandBody{cmd::ReplaySeek{100}}; }, 0},
      {[] { return cmd::CommandBody{cmd::ReplayRestart{}}; }, 0},
      {[] { return cmd::CommandBody{cmd::ReplayPlay{}}; }, 1},
      {[] { return cmd::CommandBody{cmd::ReplayPause{}}; }, 1},
      {[] { return cmd::CommandBody{cmd::ReplaySpeed{2}}; }, 1},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.host->clear();
    const auto command = c.make();
    const std::size_t index = command.index();
    rig.apply(c.make());
    EXPECT_EQ(rig.host->count(EventKind::Status), c.statuses) << index;
    // Counting all calls, not just statuses, shows that seek and restart send nothing whatever.
    EXPECT_EQ(rig.host->calls().size(), c.statuses * 2)
        << index << ": the idle status brings its frame";
  }
}

TEST(ReplayRestart, PlaysFromTheStartOnANewSession) {
  ReplayRig rig;
  rig.apply(cmd::ReplaySeek{480});
  const std::string before = rig.session();
  // The replay was paused at 480 ms, so the restart has to set it playing as well as rewind it.
  rig.apply(cmd::ReplayRestart{});
  EXPECT_TRUE(rig.player().playing);
  EXPECT_EQ(rig.player().position, 0);
  EXPECT_EQ(rig.player().next, 1u) << "the sample at 0 ms is fed";
  EXPECT_NE(rig.session(), before);
}

}  // namespace
}  // namespace varnell_core::engine::loop
