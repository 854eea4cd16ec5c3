/*
 * Applies engine commands one at a time to a Rig and checks what each leaves behind: the source in
 * the slot, the session, the held status and the events the host received. The network and the
 * clock belong to the rig, so binds can be counted, an open can be made to fail and time moves
 * when a test advances it. Many tests clear the host just before the command under test, because
 * setting up a source may publish events of its own. Commands that carry a reply go through ask,
 * and FakeWriter stands where the session writer would be.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "engine/loop/recorder_link.h"
#include "engine_rig.h"

namespace varnell_core::engine::loop {
namespace {

using namespace std::chrono_literals;
using model::ConnectionState;
using model::StatusSource;
namespace cmd = command;

// A session writer that notes what it was sent; `open` false: it has ended.
struct FakeWriter final : SessionWriterLink {
  // Held through a shared pointer so that a test can still read the counts after the writer itself
  // has moved into the engine.
  struct Seen {
    int retries = 0, snapshots = 0, barriers = 0, sends = 0;
    bool closed = false;
  };
  std::shared_ptr<Seen> seen = std::make_shared<Seen>();
  bool open = true;
  std::optional<cmd::CommandReply> held;  // the barrier's reply, answered by the test
  // The call is counted before the result is given, so an attempt on an ended writer shows in the
  // counts as well.
  bool send(varnell_core::engine::writer::StorageMsg) override { return ++seen->sends, open; }
  bool retry() override { return ++seen->retries, open; }
  bool snapshot() override { return ++seen->snapshots, open; }
  // Handing the reply back tells the engine that the writer has ended and that it must answer
  // itself. An empty result means the writer has taken the reply and will answer later.
  std::optional<cmd::CommandReply> barrier(cmd::CommandReply reply) override {
    ++seen->barriers;
    if (!open) return reply;
    held.emplace(std::move(reply));
    return std::nullopt;
  }
  void close_and_join() override { seen->closed = true; }
};

// Takes its copy of the counts before the move, after which the local writer pointer is empty.
std::shared_ptr<FakeWriter::Seen> plug_writer(Rig& rig, bool open = true) {
  auto writer = std::make_unique<FakeWriter>();
  writer->open = open;
  auto seen = writer->seen;
  rig.s().stored.writer = std::move(writer);
  return seen;
}

// Sends `make(reply)` and returns what the engine answered at once.
template <class Make>
Result<cmd::ReplyText, util::NoReply> ask(Rig& rig, Make make) {
  // The wait of 0 ms gives an error if no answer is there yet. The receiver ends with this
  // function, so a test that expects a later answer must keep its own, as
  // RepliesWithAndWithoutAWriter does.
  auto [sender, receiver] = cmd::command_reply();
  rig.apply(make(std::move(sender)));
  return receiver.wait_for(0ms);
}

TEST(ConnectLive, RefusedAddressesHoldIpRequiredAfterTheSourceStopped) {
  // Unspecified, broadcast and multicast addresses, an empty text, a host name, a last part above
  // 255 and no address at all.
  const std::optional<std::string> refused[] = {
      "0.0.0.0", "255.255.255.255",   "239.255.255.250",  "224.0.0.1",
      "",        "playstation.local", "192.168.100.1000", std::nullopt};
  for (const auto& ip : refused) {
    Rig rig;
    rig.apply(cmd::StartDemo{});
    // The demo gives the command a running source and session, so the checks below can show that
    // the refusal comes after both were replaced. The packet mode is taken over as well.
    const std::string before = rig.s().session.session_id;
    rig.host->clear();
    rig.apply(cmd::ConnectLive{ip, gt7::protocol::raw::PacketMode::B});
    const std::string label = ip.value_or("(none)");
    EXPECT_TRUE(std::holds_alternative<Idle>(rig.s().slot.source)) << label;
    EXPECT_NE(rig.s().session.session_id, before) << label << ": a new session";
    EXPECT_EQ(rig.s().packet_mode, gt7::protocol::raw::PacketMode::B) << label;
    EXPECT_EQ(rig.notices(),
              std::vector<std::string>{
                  R"({"t":"notice","d":{"kind":"error","key":"error.ipRequired","detail":""}})"})
        << label;
    // The command leaves its status in held_status, and it goes out with a later emit_status, as
    // the next test shows.
    EXPECT_EQ(rig.host->count(EventKind::Status), 0u) << label << ": no status from the command";
    ASSERT_TRUE(rig.s().published.held_status) << label;
    EXPECT_EQ(rig.s().published.held_status->messageKey, "conn.msg.ipRequired");
    EXPECT_EQ(rig.s().slot.kind, StatusSource::None);
  }
}

TEST(ConnectLive, ASpacedAddressConnectsAndTheHeldKeyShowsUntilTheNextSourceCommand) {
  Rig rig;
  rig.apply(cmd::ConnectLive{"0.0.0.0", {}});
  rig.host->clear();
  // Sending the held key does not use it up: three statuses 300 ms apart all carry it. The connect
  // below that succeeds is what clears it.
  for (int i = 0; i < 3; ++i) {
    rig.net.clock.advance(300ms);
    emit_status(rig.s());
    EXPECT_EQ(rig.last(EventKind::Status).at("messageKey"), "conn.msg.ipRequired");
  }
  // The spaces around the address are dropped before it is parsed.
  rig.apply(cmd::ConnectLive{" 192.168.1.20 ", {}});
  auto* live = std::get_if<Gt7Live>(&rig.s().slot.source);
  ASSERT_TRUE(live);
  EXPECT_EQ(live->link.source()->console(), platform::IpAddress::v4(192, 168, 1, 20));
  EXPECT_EQ(rig.s().slot.kind, StatusSource::Live);
  EXPECT_FALSE(rig.s().published.held_status);
}

TEST(ConnectGame, Gt7ActsAsConnectLiveWithThePacketModeLastSet) {
  Rig rig;
  // This connect is refused for its address, yet its Tilde mode is stored. ConnectGame has no mode
  // of its own and must pick that one up.
  rig.apply(cmd::ConnectLive{"0.0.0.0", gt7::protocol::raw::PacketMode::Tilde});
  rig.apply(cmd::ConnectGame{model::GameId::Gt7, "192.168.1.30", 20777});
  auto* live = std::get_if<Gt7Live>(&rig.s().slot.source);
  ASSERT_TRUE(live);
  EXPECT_EQ(live->link.source()->mode(), gt7::protocol::raw::PacketMode::Tilde);
  EXPECT_EQ(rig.s().game, model::GameId::Gt7);
}

TEST(ConnectGame, PortsBelow1024AreIgnored) {
  struct Case {
    std::optional<std::uint16_t> port;
    std::uint16_t bound;
  };
  // 1023 is one below the limit and falls back to 20777, as a missing port does, while 1024 is the
  // lowest port taken as given.
  const Case cases[] = {{1023, 20777}, {1024, 1024}, {std::nullopt, 20777}, {30000, 30000}};
  for (const Case& c : cases) {
    Rig rig;
    rig.apply(cmd::ConnectGame{model::GameId::F1, std::nullopt, c.port});
    ASSERT_TRUE(std::holds_alternative<GameLive>(rig.s().slot.source));
    EXPECT_EQ(rig.net.net.binds.back().port, c.bound);
    EXPECT_EQ(rig.s().game, model::GameId::F1);
    EXPECT_EQ(rig.s().slot.kind, StatusSource::Live);
    EXPECT_EQ(rig.last(EventKind::Status).at("game"), "f1");
  }
}

TEST(ConnectGame, AFailedOpenIsHeldAndNoticed) {
  Rig rig;
  rig.net.net.open_error = platform::SocketError{platform::SocketErrorKind::AddressInUse, "busy"};
  rig.host->clear();
  rig.apply(cmd::ConnectGame{model::GameId::F1, std::nullopt, std::nullopt});
  EXPECT_TRUE(std::holds_alternative<Idle>(rig.s().slot.source));
  const auto notice = json::parse(rig.notices().at(0)).value().at("d");
  EXPECT_EQ(notice.at("key"), "error.gameOpen");
  const auto status = rig.last(EventKind::Status);
  // Notice and status carry the same text for the failed open. The status still names f1 although
  // no source is running.
  EXPECT_EQ(status.at("messageKey"), notice.at("detail"));
  EXPECT_EQ(status.at("source"), "none");
  EXPECT_EQ(status.at("game"), "f1");
  EXPECT_EQ(status.at("state"), "DISCONNECTED");
}

TEST(DetectGame, PortsBelow1024ListenOnTheDefaults) {
  Rig rig;
  // 80 is below the limit, so 20777 is bound in its place, while 1024 is used as given. The ports
  // are searched for in the list of binds, so their order does not matter.
  rig.apply(cmd::DetectGame{80, 1024});
  ASSERT_TRUE(std::holds_alternative<Detecting>(rig.s().slot.source));
  std::vector<std::uint16_t> ports;
  for (const auto& bind : rig.net.net.binds) ports.push_back(bind.port);
  EXPECT_NE(std::find(ports.begin(), ports.end(), 20777), ports.end());
  EXPECT_NE(std::find(ports.begin(), ports.end(), 1024), ports.end());
  EXPECT_EQ(std::find(ports.begin(), ports.end(), 80), ports.end());
  EXPECT_EQ(rig.last(EventKind::Status).at("messageKey"), "conn.msg.detecting");
}

// Unlike a refused ConnectLive, which stops the source first, a replay that cannot be opened
// leaves the demo in the slot.
TEST(LoadReplay, AFailedOpenKeepsTheRunningSource) {
  Rig rig;
  rig.apply(cmd::StartDemo{});
  rig.host->clear();
  rig.apply(cmd::LoadReplay{"/nonexistent/lap.gt7rec"});
  EXPECT_TRUE(std::holds_alternative<Gt7Demo>(rig.s().slot.source));
  const auto notice = json::parse(rig.notices().at(0)).value().at("d");
  EXPECT_EQ(notice.at("key"), "error.replayOpen");
  EXPECT_NE(notice.at("detail"), "");
}

TEST(Disconnect, PublishesOneBlankFrameOnly) {
  Rig rig;
  rig.apply(cmd::StartDemo{});
  rig.net.clock.advance(100ms);
  step_source(rig.s());
  // Makes sure a frame with channels is current, so that the cap of 0 after the disconnect is a
  // real change.
  ASSERT_EQ(rig.s().frame.cap, 4);
  rig.host->clear();
  rig.apply(cmd::Disconnect{});
  EXPECT_EQ(rig.kinds(), std::vector<EventKind>{EventKind::Frame});
  const auto frame = rig.last(EventKind::Frame);
  EXPECT_EQ(frame.at("cap"), 0);
  EXPECT_EQ(frame.at("source"), 0);
  // An absent channel value is written as null, so the page gets a blank and not the last reading.
  EXPECT_TRUE(frame.at("v").at(0).is_null());
}

TEST(StartDemo, RunsOnAnEmptyDemoLibrary) {
  struct Case {
    cmd::StartDemo command;
    model::GameId game;
    bool gt7;
  };
  // Without a game the demo is GT7, whether or not a packet type is given. Another game runs as
  // GameDemo, a different alternative of the source.
  const Case cases[] = {
      {{}, model::GameId::Gt7, true},
      {{gt7::protocol::raw::PacketType::A, std::nullopt}, model::GameId::Gt7, true},
      {{std::nullopt, model::GameId::Forza}, model::GameId::Forza, false}};
  for (const Case& c : cases) {
    Rig rig;
    rig.host->clear();
    rig.apply(c.command);
    EXPECT_EQ(rig.s().game, c.game);
    EXPECT_EQ(rig.s().slot.kind, StatusSource::Demo);
    EXPECT_EQ(std::holds_alternative<Gt7Demo>(rig.s().slot.source), c.gt7);
    EXPECT_EQ(std::holds_alternative<GameDemo>(rig.s().slot.source), !c.gt7);
    ASSERT_TRUE(rig.s().session.track_library);
    EXPECT_FALSE(rig.s().session.track_library->folder());
    EXPECT_EQ(rig.s().session.track_library->new_track_name(), "DEMO Circuit");
    EXPECT_EQ(rig.kinds(), std::vector<EventKind>{EventKind::Standings}) << "the new session's";
  }
  // The packet type asked for decides the layout the GT7 demo sends.
  Rig rig;
  rig.apply(cmd::StartDemo{gt7::protocol::raw::PacketType::A, std::nullopt});
  EXPECT_EQ(std::get<Gt7Demo>(rig.s().slot.source).demo.layout, gt7::protocol::raw::PacketType::A);
}

TEST(Maintenance, DropsAllButTheAllowedCommands) {
  Rig rig;
  auto seen = plug_writer(rig);
  rig.apply(cmd::StartDemo{});
  // The writer keeps the barrier's reply, so there is no answer yet, but the maintenance flag is
  // already set and the demo already stopped.
  ASSERT_FALSE(ask(rig, [](auto r) { return cmd::EnterMaintenance{std::move(r)}; }));
  EXPECT_TRUE(rig.s().maintenance);
  rig.host->clear();
  rig.apply(cmd::ConnectLive{"192.168.1.30", {}});
  rig.apply(cmd::TrackImport{"{}"});
  rig.apply(cmd::Reconnect{});
  rig.apply(cmd::StartDemo{});
  rig.apply(cmd::Disconnect{});
  EXPECT_TRUE(rig.kinds().empty()) << "dropped without a trace";
  EXPECT_TRUE(std::holds_alternative<Idle>(rig.s().slot.source));
  // These two still get through, and the counts show that each reached the writer once.
  rig.apply(cmd::RetryPersistence{});
  rig.apply(cmd::RequestSnapshot{});
  EXPECT_EQ(seen->retries, 1);
  EXPECT_EQ(seen->snapshots, 1);
  EXPECT_EQ(rig.kinds(), repeated(kSnapshotKinds, 1));
  const auto busy = ask(rig, [](auto r) { return cmd::QueryBusy{std::move(r)}; });
  // Two layers: the outer result says that an answer came, the inner nullopt that nothing keeps
  // the engine busy.
  ASSERT_TRUE(busy);
  EXPECT_EQ(*busy, std::nullopt);
  rig.apply(cmd::LeaveMaintenance{});
  EXPECT_FALSE(rig.s().maintenance);
  EXPECT_TRUE(std::holds_alternative<Idle>(rig.s().slot.source)) << "no source comes back";
  rig.apply(cmd::StartDemo{});
  EXPECT_TRUE(std::holds_alternative<Gt7Demo>(rig.s().slot.source));
  // apply returns false for Shutdown, which is accepted here with a demo running.
  EXPECT_FALSE(rig.apply(cmd::Shutdown{}));
}

TEST(Maintenance, RepliesWithAndWithoutAWriter) {
  {
    Rig rig;  // no writer: none at once, then the snapshot
    rig.host->clear();
    const auto answer = ask(rig, [](auto r) { return cmd::EnterMaintenance{std::move(r)}; });
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, std::nullopt);
    EXPECT_EQ(rig.kinds(), repeated(kSnapshotKinds, 1));
  }
  {
    Rig rig;  // the writer holds the barrier's reply and answers later
    auto seen = plug_writer(rig);
    auto [sender, receiver] = cmd::command_reply();
    rig.apply(cmd::EnterMaintenanceFlushRecorder{std::move(sender)});
    EXPECT_EQ(seen->barriers, 1);
    // TimedOut shows that the reply is still waiting with the writer. The test then plays the
    // writer's part, and the text it sends reaches the receiver unchanged.
    EXPECT_EQ(receiver.wait_for(0ms).error(), util::NoReply::TimedOut);
    auto& writer = static_cast<FakeWriter&>(*rig.s().stored.writer);
    writer.held->send(std::string("disk full"));
    EXPECT_EQ(receiver.wait_for(0ms).value(), "disk full");
  }
  {
    Rig rig;  // the writer has ended
    // An ended writer gives the reply back from barrier, so the engine answers at once with the
    // error text.
    plug_writer(rig, false);
    const auto answer = ask(rig, [](auto r) { return cmd::EnterMaintenance{std::move(r)}; });
    EXPECT_EQ(answer.value(), "sending on a closed channel");
    EXPECT_TRUE(rig.s().maintenance) << "the flag stays whatever the outcome";
  }
}

TEST(BusyReason, RecordingThenLiveSessionThenNone) {
  Rig rig;
  const auto query = [&rig] {
    return ask(rig, [](auto r) { return cmd::QueryBusy{std::move(r)}; }).value();
  };
  EXPECT_EQ(query(), std::nullopt);
  rig.apply(cmd::StartDemo{});
  // Set by hand, as no frames are stepped here. The connect below must not inherit it, or the next
  // query would report a session.
  rig.s().running = true;
  EXPECT_EQ(query(), std::nullopt) << "a demo is never busy";
  rig.apply(cmd::ConnectLive{"192.168.1.30", {}});
  EXPECT_EQ(query(), std::nullopt) << "live, but nothing on track";
  rig.s().running = true;
  EXPECT_EQ(query(), "update.session");
  rig.s().running = false;
  // A stored session id is enough on its own, even when nothing is running.
  rig.s().stored.stored_session_id = "s1";
  EXPECT_EQ(query(), "update.session");
  // Recording is reported ahead of the session, whose stored id is still set at this point.
  rig.s().recording.recorder->set_active_path("/tmp/x.gt7rec");
  EXPECT_EQ(query(), "update.recording");
  // While busy, the command answers with the same reason as the query and changes neither the flag
  // nor the source.
  const auto answer =
      ask(rig, [](auto r) { return cmd::EnterMaintenanceIfIdle{std::move(r)}; }).value();
  EXPECT_EQ(answer, "update.recording");
  EXPECT_FALSE(rig.s().maintenance);
  EXPECT_TRUE(std::holds_alternative<Gt7Live>(rig.s().slot.source)) << "the engine goes on";
  rig.s().recording.recorder->set_active_path(std::nullopt);
}

// With nothing to report it enters maintenance as EnterMaintenance does, and with no writer in the
// rig the answer is there at once.
TEST(BusyReason, IdleEnterMaintenanceIfIdleEnters) {
  Rig rig;
  const auto answer = ask(rig, [](auto r) { return cmd::EnterMaintenanceIfIdle{std::move(r)}; });
  EXPECT_EQ(answer.value(), std::nullopt);
  EXPECT_TRUE(rig.s().maintenance);
}

TEST(StopRecording, IdleSendsNoNotice) {
  Rig rig;
  rig.host->clear();
  rig.apply(cmd::StopRecording{});
  EXPECT_TRUE(rig.kinds().empty());
  // Starts the recorder directly and sets the start time by hand, so the stop below has a
  // recording to end. It must clear both the path and the time, and name the path in its notice.
  ASSERT_TRUE(send_recorder_start(*rig.s().recording.recorder, "/tmp/none/x.gt7rec", {}));
  rig.s().recording.recording_started_at = rig.clock.now();
  rig.apply(cmd::StopRecording{});
  EXPECT_EQ(rig.notices(),
            std::vector<std::string>{
                R"({"t":"notice","d":{"kind":"recordingStopped","path":"/tmp/none/x.gt7rec"}})"});
  EXPECT_FALSE(rig.s().recording.recording_started_at);
  EXPECT_FALSE(rig.s().recording.recorder->active_path());
  EXPECT_EQ(rig.host->count(EventKind::Status), 0u);
}

TEST(SetSettings, ReplacesTheSettingsAndFollowsTheLink) {
  Rig rig;
  rig.apply(cmd::ConnectLive{"192.168.1.30", {}});
  model::EngineSettings next;
  next.heartbeatIntervalMs = 20000;
  next.engineerLevel = model::EngineerLevel::Essential;
  next.autoReconnect = false;
  rig.host->clear();
  rig.apply(cmd::SetSettings{next});
  EXPECT_TRUE(rig.kinds().empty());
  EXPECT_EQ(rig.s().start.settings, next);
  EXPECT_EQ(rig.s().voice.engineer.level, model::EngineerLevel::Essential);
  // The settings keep the 20000 ms as given, but the open link runs at 10000 ms. The link was made
  // before the change, so this also shows that a running link follows new settings.
  EXPECT_EQ(std::get<Gt7Live>(rig.s().slot.source).link.source()->heartbeat_interval(), 10000ms);
}

TEST(MaxHeard, NoAnswerChangesNothing) {
  Rig rig;
  // A level left waiting must not be applied by a phrase that gets no answer, so the settings stay
  // at Normal.
  rig.s().voice.max.pending_level = model::EngineerLevel::Essential;
  rig.host->clear();
  rig.apply(cmd::MaxHeard{"box this lap", true});  // no wake word, no window open
  EXPECT_TRUE(rig.kinds().empty());
  EXPECT_EQ(rig.s().start.settings.engineerLevel, model::EngineerLevel::Normal);
  // Sent directly to pin the written form with a note. The answer in the next test has none, and
  // there the key is left out.
  send_max_answer(*rig.s().host, {"max", model::CallTier::Critical, {"box_this_lap"}, "box"});
  EXPECT_EQ(
      rig.lines(EventKind::Engineer),
      std::vector<std::string>{
          R"({"t":"engineer","d":{"id":"max","tier":"critical","clips":["box_this_lap"],"note":"box"}})"});
}

TEST(MaxHeard, AnAnswerLeavesAfterTheLevelItAskedForIsApplied) {
  Rig rig;
  rig.s().voice.max.quiet = true;  // Max himself is never held back
  rig.host->clear();
  rig.apply(cmd::MaxHeard{"Max, fewer updates", false});
  EXPECT_EQ(rig.s().start.settings.engineerLevel, model::EngineerLevel::Essential);
  EXPECT_EQ(rig.s().voice.engineer.level, model::EngineerLevel::Essential);
  // Once applied to both the settings and the engineer, the waiting level is cleared, so it cannot
  // be applied again later.
  EXPECT_EQ(rig.s().voice.max.pending_level, std::nullopt);
  EXPECT_EQ(rig.lines(EventKind::Engineer),
            std::vector<std::string>{
                R"({"t":"engineer","d":{"id":"max","tier":"critical","clips":["f_less"]}})"});
}

TEST(Reconnect, ReopensTheLinkAndKeepsTheSession) {
  Rig rig;
  rig.apply(cmd::ConnectLive{"192.168.1.30", {}});
  const std::string session = rig.s().session.session_id;
  // The connect has already bound a socket, so the reopening is measured as one bind more than
  // this count. The session id must stay, whereas ConnectLive begins a new session.
  const auto binds = rig.net.net.binds.size();
  rig.apply(cmd::Reconnect{});
  EXPECT_TRUE(std::holds_alternative<Gt7Live>(rig.s().slot.source));
  EXPECT_EQ(rig.net.net.binds.size(), binds + 1);
  EXPECT_EQ(rig.s().session.session_id, session);
  rig.apply(cmd::StartDemo{});
  rig.apply(cmd::Reconnect{});
  EXPECT_TRUE(std::holds_alternative<Gt7Demo>(rig.s().slot.source))
      << "only a live link reconnects";
}

}  // namespace
}  // namespace varnell_core::engine::loop
