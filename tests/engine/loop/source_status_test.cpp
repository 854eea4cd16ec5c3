/*
 * Checks opening, stopping and losing a source, and what the periodic status then publishes. The
 * tests set up a Rig with a hand-moved clock and a fake network, let step_source do the due work
 * of the source, and call emit_status to send the result. A status held in the published state
 * lets a failed or closed link still be reported after its slot is empty. Further tests cover the
 * wait for the recorder thread, the pacing of standings and the full snapshot.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <thread>

#include "engine/loop/recorder_link.h"
#include "engine_rig.h"
#include "log/log.h"
#include "recorder/recorder_thread.h"

namespace varnell_core::engine::loop {
namespace {

using namespace std::chrono_literals;
using model::ConnectionState;
using model::StatusSource;
namespace cmd = command;

// What the probed recorder saw, by message index (Start 0 ... Finish 4).
std::mutex seen_mutex;
// Filled on the recorder thread and read on the test thread, so it is touched only under
// seen_mutex. It is not cleared between tests: a second test using note_message would find the
// entries of the first.
std::vector<std::size_t> seen_messages;
void note_message(const recorder::RecorderMsg& message) {
  std::lock_guard lock(seen_mutex);
  seen_messages.push_back(message.body.index());
}
// The 300 ms delay is well beyond the 50 ms the caller waits, so the timeout comes first. Other
// messages pass without delay.
void slow_finish(const recorder::RecorderMsg& message) {
  if (std::holds_alternative<recorder::RecorderMsg::Finish>(message.body))
    std::this_thread::sleep_for(300ms);
}
// Returns a copy made under the lock, so the caller can compare it while the recorder thread goes
// on.
std::vector<std::size_t> messages_seen() {
  std::lock_guard lock(seen_mutex);
  return seen_messages;
}

EngineStart with_auto_reconnect(bool on) {
  EngineStart start;
  start.settings.autoReconnect = on;
  return start;
}

TEST(OpenLiveSource, PortBusyIsHeldAndRetriedOnlyWithAutoReconnect) {
  for (const bool auto_reconnect : {true, false}) {
    log::Capture capture;
    Rig rig(std::nullopt, with_auto_reconnect(auto_reconnect));
    // The error stays set, so each attempt to open the port fails until the test resets it.
    rig.net.net.open_error =
        platform::SocketError{platform::SocketErrorKind::AddressInUse, "Address in use"};
    rig.apply(cmd::ConnectLive{"192.168.1.30", {}});
    // With auto-reconnect the slot holds a waiting state that counts as a live source. Without it
    // the slot's kind goes back to None, yet the status below still names the live source and its
    // address, as it comes from the held status.
    EXPECT_EQ(std::holds_alternative<Gt7ReopenAt>(rig.s().slot.source), auto_reconnect);
    EXPECT_EQ(rig.s().slot.kind, auto_reconnect ? StatusSource::Live : StatusSource::None);
    emit_status(rig.s());
    const auto status = rig.last(EventKind::Status);
    EXPECT_EQ(status.at("state"), "UDP_PORT_BUSY");
    EXPECT_EQ(status.at("messageKey"), "conn.msg.portBusy");
    EXPECT_EQ(status.at("source"), "live");
    EXPECT_EQ(status.at("psIp"), "192.168.1.30");
    EXPECT_TRUE(status.at("lastError").is_null());
    EXPECT_EQ(status.at("localPort"), 33740);
    // The attempts made by the connect command itself are the baseline; the loop counts only the
    // retries after them.
    const auto binds = rig.net.net.binds.size();
    // The retry is due exactly 3,000 ms after the last attempt: nothing at 2,999 ms, one more bind
    // 1 ms later. Three rounds show that each failure starts a new full wait. Without
    // auto-reconnect the count never moves.
    for (int i = 0; i < 3; ++i) {
      rig.net.clock.advance(2999ms);
      step_source(rig.s());
      EXPECT_EQ(rig.net.net.binds.size(), binds + (auto_reconnect ? i : 0)) << "not yet";
      rig.net.clock.advance(1ms);
      step_source(rig.s());
      EXPECT_EQ(rig.net.net.binds.size(), binds + (auto_reconnect ? i + 1 : 0));
    }
    rig.net.net.open_error.reset();
    // One more full wait is needed even though the port is free now, because the last failed
    // attempt was made just before the reset.
    rig.net.clock.advance(3s);
    step_source(rig.s());
    EXPECT_EQ(std::holds_alternative<Gt7Live>(rig.s().slot.source), auto_reconnect);
    const auto warnings = capture.messages("varnell_core::gt7::udp", log::Level::Warn);
    EXPECT_NE(std::find(warnings.begin(), warnings.end(), "cannot open UDP 33740: port busy"),
              warnings.end());
  }
}

TEST(OpenLiveSource, AFailedSearchIsNotRetried) {
  log::Capture capture;
  Rig rig;  // auto-reconnect on
  rig.net.net.open_error = platform::SocketError{platform::SocketErrorKind::Other, "denied"};
  rig.apply(cmd::FindPlayStation{});
  EXPECT_TRUE(std::holds_alternative<Idle>(rig.s().slot.source));
  EXPECT_EQ(rig.s().slot.kind, StatusSource::None);
  // Ten seconds is more than three times the retry wait of a busy port, so a planned retry would
  // show up as a second bind.
  rig.net.clock.advance(10s);
  step_source(rig.s());
  emit_status(rig.s());
  EXPECT_EQ(rig.net.net.binds.size(), 1u);
  const auto status = rig.last(EventKind::Status);
  // A search has no console address to report, unlike a connect command, which names one.
  EXPECT_TRUE(status.at("psIp").is_null());
  EXPECT_EQ(status.at("messageKey"), "conn.msg.socketError");
  EXPECT_EQ(status.at("state"), "DISCONNECTED");
  EXPECT_EQ(status.at("source"), "live");
}

TEST(FinishRecording, ASilentRecorderTimesOut) {
  auto slow = recorder::spawn_recorder_thread_with(pthread_create, slow_finish);
  ASSERT_TRUE(slow);
  // The path is set by hand and no recording is started. It has to be gone after the timeout as
  // well, so that the session does not go on treating a stuck recording as active.
  slow->set_active_path("/tmp/none.gt7rec");
  EXPECT_EQ(finish_recording(*slow, 50ms), "recording flush: timed out waiting on channel");
  EXPECT_FALSE(slow->active_path());
  auto quick = recorder::spawn_recorder_thread();
  ASSERT_TRUE(quick);
  EXPECT_EQ(finish_recording(*quick), std::nullopt);
  EXPECT_EQ(kFinishWait, 12s);
  // The other failure, a reply channel closed without an answer, is checked through its text
  // alone.
  EXPECT_EQ(finish_failure_text(util::NoReply::SenderGone),
            "recording flush: channel is empty and sending half is closed");
}

TEST(StopSource, DuringARecordingStopsItOnce) {
  Rig rig;
  auto probed = recorder::spawn_recorder_thread_with(pthread_create, note_message);
  ASSERT_TRUE(probed);
  // Replaces the rig's own recorder with one that notes each message, so the test can see what was
  // sent to the thread and not just what the host was told.
  rig.s().recording.recorder.emplace(std::move(probed).value());
  rig.s().recording.recorder->set_active_path("/tmp/none/lap.gt7rec");
  rig.s().recording.recording_started_at = rig.clock.now();
  rig.s().published.held_status = model::EngineStatus{};
  rig.host->clear();
  stop_source(rig.s());
  // The second call must not repeat the notice, as the path was already reported and cleared. It
  // still sends its message to the recorder, which is why two are expected at the end.
  stop_source(rig.s());
  EXPECT_EQ(rig.notices(),
            std::vector<std::string>{
                R"({"t":"notice","d":{"kind":"recordingStopped","path":"/tmp/none/lap.gt7rec"}})"});
  EXPECT_FALSE(rig.s().published.held_status);
  EXPECT_TRUE(rig.s().recording.recording_started_at) << "the start time stays";
  rig.s().recording.recorder.reset();  // joins: every message seen
  // Both messages have index 3 and neither is Finish, which has index 4: stopping a source does
  // not go through finish_recording.
  EXPECT_EQ(messages_seen(), (std::vector<std::size_t>{3, 3}));
}

TEST(StartNewSession, SendsEmptyStandingsAndBlanksTheFrame) {
  Rig rig;
  rig.apply(cmd::StartDemo{});
  rig.net.clock.advance(50ms);
  step_source(rig.s());
  // Gives the session a list to lose, so the empty standings sent below are a real change.
  rig.s().memory.standings.push_back({});
  rig.host->clear();
  start_new_session(rig.s(), {});
  // The empty list goes out at once, only 50 ms into the demo, so a new session does not wait for
  // the 500 ms pacing.
  EXPECT_EQ(rig.lines(EventKind::Standings),
            std::vector<std::string>{R"({"t":"standings","d":[]})"});
  EXPECT_EQ(rig.s().frame.cap, 0);
  EXPECT_EQ(rig.s().frame.t, 0);
  // A blank channel is NaN in memory and becomes null in the frame's JSON.
  EXPECT_TRUE(std::isnan(rig.s().frame.v[0]));
  EXPECT_FALSE(rig.s().last_layout);
  // With no time of a last frame, the new session cannot be judged by the age of a frame from the
  // old one.
  EXPECT_FALSE(rig.s().memory.last_frame_at);
}

TEST(EmitStatus, NoSourcePublishesTheFrameBeforeTheIdleStatus) {
  Rig rig;
  rig.host->clear();
  emit_status(rig.s());
  EXPECT_EQ(rig.kinds(), (std::vector<EventKind>{EventKind::Frame, EventKind::Status}));
  const auto status = rig.last(EventKind::Status);
  EXPECT_EQ(status.at("source"), "none");
  EXPECT_EQ(status.at("messageKey"), "conn.msg.idle");
  EXPECT_EQ(status.at("game"), "gt7");
  const auto frame = rig.last(EventKind::Frame);
  // Even without a source the frame carries connection channels: state and packet type are the
  // number 0, while the replay position has no value and is null.
  EXPECT_EQ(frame.at("v").at(normalized::channel_index("connection.state")), 0);
  EXPECT_EQ(frame.at("v").at(normalized::channel_index("connection.packetType")), 0);
  EXPECT_TRUE(frame.at("v").at(normalized::channel_index("replay.position")).is_null());
}

TEST(EmitStatus, ConnectionNoticesOnlyOnChanges) {
  Rig rig;
  EngineState& s = rig.s();
  s.slot.kind = StatusSource::Live;
  model::EngineStatus held;
  // Writes the held status before each emit_status, which lets the test set the connection state
  // without a network.
  const auto show = [&](ConnectionState state) {
    held.state = state;
    s.published.held_status = held;
    emit_status(s);
  };
  rig.host->clear();
  show(ConnectionState::CONNECTED);
  show(ConnectionState::CONNECTED);
  show(ConnectionState::CONNECTION_LOST);
  show(ConnectionState::CONNECTION_LOST);
  show(ConnectionState::CONNECTED);
  // Five statuses give three notices: the repeated CONNECTED and the repeated CONNECTION_LOST add
  // none, and coming back after a loss counts as a new connection.
  EXPECT_EQ(rig.notices(),
            (std::vector<std::string>{R"({"t":"notice","d":{"kind":"connected"}})",
                                      R"({"t":"notice","d":{"kind":"connectionLost"}})",
                                      R"({"t":"notice","d":{"kind":"connected"}})"}));
}

TEST(EmitStatus, ADemoConnectsWithoutANotice) {
  Rig rig;
  rig.apply(cmd::StartDemo{});
  rig.net.clock.advance(100ms);
  step_source(rig.s());
  // Clears what starting and stepping the demo sent, so everything checked below comes from this
  // one status.
  rig.host->clear();
  emit_status(rig.s());
  EXPECT_TRUE(rig.notices().empty());
  const auto status = rig.last(EventKind::Status);
  EXPECT_EQ(status.at("state"), "CONNECTED");
  EXPECT_EQ(status.at("source"), "demo");
  EXPECT_EQ(status.at("messageKey"), "conn.msg.demo");
  EXPECT_EQ(status.at("packetRate"), 60.0);
  EXPECT_EQ(status.at("packetType"), "C");
  // Steps come every 1000 / 60 ms; a seventh would fall on 100 ms itself and is not in the count.
  EXPECT_EQ(status.at("packetsReceived"), 6) << "steps at 0, 16.7, ... 83.3 ms";
  EXPECT_EQ(rig.host->count(EventKind::Frame), 0u) << "a fresh source publishes its own frames";
}

// A console streams for 3 s, then goes silent; without auto-reconnect the loop closes the
// link. Status ticks every 250 ms meanwhile: one connected, one connectionLost.
TEST(EmitStatus, ALostGt7LinkIsToldOnce) {
  log::Capture capture;
  Rig rig(std::nullopt, with_auto_reconnect(false));
  rig.apply(cmd::ConnectLive{"192.168.1.30", {}});
  auto demo = gt7::demo::build_demo_track(gt7::protocol::raw::PacketType::C);
  // The loop ends as soon as the link is closed. The limit of 600 rounds, 9.6 s of clock time,
  // keeps the test from hanging if that never happens.
  for (int i = 0; i < 600 && !std::holds_alternative<Idle>(rig.s().slot.source); ++i) {
    rig.net.clock.advance(16ms);
    // 180 packets at 16 ms make 2.88 s of streaming; after that the inbox stays empty and only the
    // clock moves on.
    if (i < 180)
      rig.net.net.inbox.push_back(
          varnell_test::datagram_from(varnell_test::kConsole, gt7::demo::next_demo_packet(demo)));
    step_source(rig.s());
    if (i % 16 == 0) emit_status(rig.s());
  }
  // Makes sure the loop ended by the link closing, not by its limit.
  ASSERT_TRUE(std::holds_alternative<Idle>(rig.s().slot.source));
  // Four more statuses after the close must not tell the loss again, although the slot no longer
  // holds a link.
  for (int i = 0; i < 4; ++i) {
    rig.net.clock.advance(300ms);
    emit_status(rig.s());
  }
  const auto notices = rig.notices();
  // The host is not cleared during the test, so the counts cover everything since the connect
  // command.
  EXPECT_EQ(
      std::count(notices.begin(), notices.end(), R"({"t":"notice","d":{"kind":"connected"}})"), 1);
  EXPECT_EQ(
      std::count(notices.begin(), notices.end(), R"({"t":"notice","d":{"kind":"connectionLost"}})"),
      1);
  EXPECT_EQ(rig.last(EventKind::Status).at("messageKey"), "conn.msg.lostClosed");
}

// The loop closes a lost link by the settings in force when the loss comes, not by those the
// link was opened with: auto-reconnect switched off while connected closes it, switched on
// keeps it waiting for the console.
TEST(EmitStatus, ALostGt7LinkFollowsAutoReconnectSetWhileConnected) {
  for (const bool opened_with : {true, false}) {
    log::Capture capture;
    Rig rig(std::nullopt, with_auto_reconnect(opened_with));
    rig.apply(cmd::ConnectLive{"192.168.1.30", {}});
    auto demo = gt7::demo::build_demo_track(gt7::protocol::raw::PacketType::C);
    // About one second of packets, enough for the link to be up when the settings change.
    for (int i = 0; i < 60; ++i) {
      rig.net.clock.advance(16ms);
      rig.net.net.inbox.push_back(
          varnell_test::datagram_from(varnell_test::kConsole, gt7::demo::next_demo_packet(demo)));
      step_source(rig.s());
    }
    model::EngineSettings next;
    next.autoReconnect = !opened_with;
    // Turns the setting round while the link is open; the silence begins with the loop below, so
    // the loss comes under the new value.
    rig.apply(cmd::SetSettings{next});
    // With auto-reconnect now on, the slot does not become idle and all 600 rounds run, 9.6 s of
    // silence. With it off, the loop ends at the close.
    for (int i = 0; i < 600 && !std::holds_alternative<Idle>(rig.s().slot.source); ++i) {
      rig.net.clock.advance(16ms);
      step_source(rig.s());
    }
    EXPECT_EQ(std::holds_alternative<Gt7Live>(rig.s().slot.source), next.autoReconnect)
        << "opened with auto-reconnect " << opened_with;
    if (!next.autoReconnect) {
      emit_status(rig.s());
      EXPECT_EQ(rig.last(EventKind::Status).at("messageKey"), "conn.msg.lostClosed");
    }
  }
}

// Fills the channels with one value, so looking at channel 0 is enough to tell a kept frame from a
// blank one.
games::GameFrame game_frame(double value, bool paused = false) {
  games::GameFrame frame;
  frame.values.fill(value);
  frame.input.paused = paused;
  return frame;
}

TEST(EmitStatus, ASilentSourceIsBlankedOnce) {
  Rig rig;
  rig.apply(cmd::ConnectGame{model::GameId::F1, std::nullopt, std::nullopt});
  process_game_frame(rig.s(), game_frame(1.0), true, 0);
  // The limit is exact: a frame 1,500 ms old is still fresh, and one more millisecond makes the
  // source silent and blanks the frame.
  rig.net.clock.advance(1500ms);
  rig.host->clear();
  emit_status(rig.s());
  EXPECT_EQ(rig.host->count(EventKind::Frame), 0u) << "1.5 s is still fresh";
  rig.net.clock.advance(1ms);
  emit_status(rig.s());
  ASSERT_EQ(rig.host->count(EventKind::Frame), 1u);
  EXPECT_EQ(rig.s().frame.cap, 0);
  const auto blank = rig.last(EventKind::Frame);
  EXPECT_EQ(blank.at("cap"), 0);
  EXPECT_TRUE(blank.at("v").at(0).is_null());
  // The values must be at the same address after the next status: the blank frame is sent again
  // without its storage being replaced.
  const double* values = rig.s().frame.v.data();
  rig.net.clock.advance(300ms);
  emit_status(rig.s());
  EXPECT_EQ(rig.host->count(EventKind::Frame), 2u) << "the blank frame goes on";
  EXPECT_EQ(rig.s().frame.v.data(), values);
}

TEST(EmitStatus, APausedGameHoldsItsLastFrame) {
  Rig rig;
  rig.apply(cmd::ConnectGame{model::GameId::F1, std::nullopt, std::nullopt});
  process_game_frame(rig.s(), game_frame(2.0, true), true, 0);
  rig.host->clear();
  // Three ages are tried. At 0.7 s nothing is sent. At 1,000.7 s the held frame goes out with its
  // values, though an unpaused game would be blanked after 1.5 s. At 1,800.7 s the limit for a
  // pause has passed and the frame is blanked.
  rig.net.clock.advance(700ms);
  emit_status(rig.s());
  EXPECT_EQ(rig.host->count(EventKind::Frame), 0u) << "within the quiet hold";
  rig.net.clock.advance(1000s);
  emit_status(rig.s());
  ASSERT_EQ(rig.host->count(EventKind::Frame), 1u);
  EXPECT_EQ(rig.last(EventKind::Frame).at("cap"), 4);
  EXPECT_EQ(rig.last(EventKind::Frame).at("v").at(0), 2.0);
  rig.net.clock.advance(800s);
  emit_status(rig.s());
  EXPECT_EQ(rig.last(EventKind::Frame).at("cap"), 0) << "paused for more than 1,800 s";
}

// Two samples are enough, as the time of the last one is the duration. Their payloads are empty,
// so this replay suits only tests that read time and position and do not feed samples.
Replay replay_of(double duration_ms, bool playing, double speed, Instant now) {
  Replay replay;
  replay.player.path = "/tmp/lap.gt7rec";
  replay.player.samples = {{0, 3, {}}, {static_cast<std::uint32_t>(duration_ms), 3, {}}};
  replay.player.playing = playing;
  replay.player.speed = speed;
  replay.player.last_reading = now;
  return replay;
}

TEST(EmitStatus, APausedReplayKeepsItsFrameAndPosition) {
  Rig rig;
  rig.s().slot.kind = StatusSource::Replay;
  rig.s().slot.source = replay_of(60000, false, 1, rig.clock.now());
  std::get<Replay>(rig.s().slot.source).player.position = 1234;
  // Makes the session look as if a frame had just arrived. Ten seconds then pass, far more than
  // the 1.5 s after which a silent source is blanked, and a paused replay must still keep its
  // frame.
  rig.s().frame.cap = 4;
  rig.s().memory.last_frame_at = rig.clock.now();
  rig.net.clock.advance(5s);
  rig.host->clear();
  emit_status(rig.s());
  rig.net.clock.advance(5s);
  emit_status(rig.s());
  EXPECT_EQ(rig.host->count(EventKind::Frame), 0u);
  const auto status = rig.last(EventKind::Status);
  EXPECT_EQ(status.at("messageKey"), "conn.msg.replay");
  EXPECT_EQ(status.at("replay").at("playing"), false);
  // The clock moved by 10 s, but a paused replay does not count it.
  EXPECT_EQ(status.at("replay").at("positionMs"), 1234.0);
}

TEST(EmitStatus, ReplayAtSpeedTwoStopsAtItsDuration) {
  Rig rig;
  rig.s().slot.kind = StatusSource::Replay;
  rig.s().slot.source = replay_of(5000, true, 2, rig.clock.now());
  rig.s().memory.last_frame_at = rig.clock.now();
  // At speed 2 each second adds 2,000 ms, giving 2,000 and 4,000; the third would give 6,000 and
  // is held at the duration of 5,000. No step_source is called, so emit_status itself works out
  // the position from the clock.
  for (const auto& [advance, position] :
       {std::pair{1s, 2000.0}, std::pair{1s, 4000.0}, std::pair{1s, 5000.0}}) {
    rig.net.clock.advance(advance);
    // Renewed each time, so that the source counts as fresh and the test is about the position
    // alone.
    rig.s().memory.last_frame_at = rig.clock.now();
    emit_status(rig.s());
    const auto replay = rig.last(EventKind::Status).at("replay");
    EXPECT_EQ(replay.at("positionMs"), position);
    EXPECT_EQ(replay.at("durationMs"), 5000.0);
    EXPECT_EQ(replay.at("speed"), 2.0);
  }
}

TEST(EmitStatus, ANonFiniteRateIsNull) {
  Rig rig;
  model::EngineStatus held;
  // JSON has no NaN, so the rate has to be turned into null for the status to stay valid.
  held.packetRate = std::nan("");
  rig.s().published.held_status = held;
  emit_status(rig.s());
  EXPECT_TRUE(rig.last(EventKind::Status).at("packetRate").is_null());
}

TEST(PublishStandings, ChangedListsAtMostEvery500MsUnlessForced) {
  Rig rig;
  EngineState& s = rig.s();
  model::CarStanding leader;
  leader.position = 1;
  leader.name = "A";
  struct Step {
    std::chrono::milliseconds advance;
    std::optional<double> gap;  // the leader's gap this step
    bool force;
    bool sent;
  };
  // The comparison is with the list last sent, not with the one of the step before. The gap of 1.0
  // is held back at 200 ms and still goes out at 500 ms, although it did not change between those
  // two steps. That step also shows that exactly 500 ms is enough.
  const Step steps[] = {
      {600ms, 0.0, false, true},           // changed, 500 ms passed
      {100ms, 0.0, false, false},          // unchanged
      {100ms, 1.0, false, false},          // changed, 200 ms after the last
      {300ms, 1.0, false, true},           // 500 ms after the last
      {10ms, 1.0, true, true},             // forced
      {600ms, std::nan(""), false, true},  // a NaN differs
      {600ms, std::nan(""), false, true},  // from itself too
  };
  for (std::size_t n = 0; n < std::size(steps); ++n) {
    const Step& step = steps[n];
    rig.net.clock.advance(step.advance);
    leader.gapMs = step.gap;
    s.memory.standings = {leader};
    // Cleared before each call, so the count is that of this step alone.
    rig.host->clear();
    publish_standings(s.published, s.memory, *s.host, *s.env.clock, step.force);
    EXPECT_EQ(rig.host->count(EventKind::Standings), step.sent ? 1u : 0u) << "step " << n;
  }
}

TEST(EmitSnapshot, SixEventsWithOneFrameWhateverTheSource) {
  Rig rig;
  rig.host->clear();
  emit_snapshot(rig.s());  // no source: the status itself publishes no frame here
  rig.apply(cmd::ConnectGame{model::GameId::F1, std::nullopt, std::nullopt});
  // Fed with publishing off, so the session holds values that the host has not been sent.
  process_game_frame(rig.s(), game_frame(1.0), false, 0);
  // Long past the 1.5 s limit, so the status within the snapshot finds a silent source, whose
  // frame it would otherwise send itself. The snapshot must still hold one frame, not two.
  rig.net.clock.advance(5s);  // silent
  rig.host->clear();
  emit_snapshot(rig.s());
  EXPECT_EQ(rig.kinds(), repeated(kSnapshotKinds, 1));
  // The snapshot marks the present session state as sent, so the same state does not count as a
  // change afterwards.
  EXPECT_EQ(rig.s().published.session_counter_sent, rig.s().session.change_counter);
}

}  // namespace
}  // namespace varnell_core::engine::loop
