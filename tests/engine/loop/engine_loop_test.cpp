/*
 * Checks the engine's start, its passes over queued commands, and the stepping of its data source,
 * on a manual clock with scripted sockets. Command tests queue through the rig and run passes;
 * source tests put a source into the slot themselves and call step_source, which skips the command
 * wait, so they move the clock by hand. Results are read from the recorded events and from the
 * engine state.
 */
#include "engine/loop/engine_loop.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine_rig.h"
#include "support/paths.h"

namespace varnell_core::engine::loop {
namespace {

using namespace std::chrono_literals;

// An applied request adds one run of kSnapshotKinds to the record, so the number of runs tells how
// many requests were applied.
Command snapshot_request() { return Command{command::RequestSnapshot{}}; }

TEST(EngineStart, FirstEventsAreTheSnapshot) {
  Rig rig;
  EXPECT_EQ(rig.kinds(), repeated(kSnapshotKinds, 1));
  // The indexes below follow kSnapshotKinds: 0 status, 2 tracks, 3 meta, 4 frame, 5 standings. The
  // comparison of kinds above pins that order.
  const auto calls = rig.host->calls();
  const auto status = json::parse(calls[0].json).value().at("d");
  EXPECT_EQ(status.size(), 24u);
  EXPECT_EQ(status.at("source"), "none");
  EXPECT_EQ(status.at("state"), "DISCONNECTED");
  EXPECT_EQ(status.at("messageKey"), "conn.msg.idle");
  EXPECT_EQ(status.at("game"), "gt7");
  EXPECT_EQ(calls[2].json, R"({"t":"tracks","d":[]})") << "no data directory: no tracks";
  EXPECT_EQ(calls[3].json, R"({"t":"meta","d":{"session.trackName":"Unknown Track"}})");
  const auto frame = json::parse(calls[4].json).value().at("d");
  EXPECT_EQ(frame.at("seq"), 1);
  EXPECT_EQ(frame.at("cap"), 0);
  EXPECT_EQ(frame.at("v").size(), normalized::kChannelCount);
  EXPECT_EQ(calls[5].json, R"({"t":"standings","d":[]})");
}

TEST(EngineStart, WithADataDirectoryTheTrackFolderIsMadeAndTheWriterStarts) {
  varnell_test::TempDir temp;
  const auto dir = temp.path();
  Rig rig(dir);
  EXPECT_TRUE(std::filesystem::is_directory(dir / "tracks"));
  EXPECT_TRUE(rig.s().stored.writer) << "a data directory starts the session writer";
  Rig without;
  EXPECT_FALSE(without.s().stored.writer) << "nothing is stored without a data directory";
}

TEST(EngineLoop, IdleStatusEveryPassAfterMoreThan250Ms) {
  Rig rig;
  rig.host->clear();
  std::vector<std::chrono::nanoseconds> at;
  // An idle pass waits 50 ms. At 250 ms the status isn't due yet, as the gap must be longer than
  // that, so it goes out on the sixth pass, at 300 ms. Forty passes cover 2000 ms, which gives the
  // six statuses asked for below, from 300 to 1800 ms.
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(rig.pass());
    if (rig.host->count(EventKind::Status) > at.size()) at.push_back(rig.net.clock.elapsed());
  }
  EXPECT_EQ(rig.clock.waits(), std::vector<std::chrono::nanoseconds>(40, 50ms));
  ASSERT_GE(at.size(), 6u);
  EXPECT_EQ(at[0], 300ms);
  for (std::size_t i = 1; i < at.size(); ++i) EXPECT_EQ(at[i] - at[i - 1], 300ms) << i;
}

// A, B, Shutdown, C: A and B applied in order, C never.
TEST(EngineLoop, ShutdownEndsThePassAndDropsWhatFollows) {
  Rig rig;
  rig.host->clear();
  rig.send(snapshot_request());
  rig.send(snapshot_request());
  rig.send(Command{command::Shutdown{}});
  rig.send(snapshot_request());
  // False means the engine has ended. The two snapshots before Shutdown are in the record, the one
  // queued behind it is not.
  EXPECT_FALSE(rig.pass());
  EXPECT_EQ(rig.kinds(), repeated(kSnapshotKinds, 2));
}

TEST(EngineLoop, EverySenderGoneEndsTheEngine) {
  Rig rig;
  rig.send(snapshot_request());
  // Closing the sender leaves the queued request in the channel. The engine ends on the pass that
  // finds the channel both empty and closed.
  rig.channel.first.close();
  EXPECT_TRUE(rig.pass()) << "what was queued is applied first";
  EXPECT_FALSE(rig.pass());
}

TEST(EngineLoop, CommandWaitFollowsTheSource) {
  Rig rig;
  EngineState& s = *rig.state;
  const Instant now = rig.clock.now();
  EXPECT_EQ(command_wait(s), std::chrono::nanoseconds(50ms)) << "idle";
  // A running demo shortens the wait to the time left until its next step, with 10 ms as the
  // ceiling: 3 ms away waits 3 ms, 40 ms away waits 10 ms. A step already due gives no wait.
  s.slot.source =
      Gt7Demo{gt7::demo::build_demo_track(gt7::protocol::raw::PacketType::C), now + 3ms};
  EXPECT_EQ(command_wait(s), std::chrono::nanoseconds(3ms));
  std::get<Gt7Demo>(s.slot.source).next_step = now + 40ms;
  EXPECT_EQ(command_wait(s), std::chrono::nanoseconds(10ms));
  std::get<Gt7Demo>(s.slot.source).next_step = now;
  EXPECT_EQ(command_wait(s), std::nullopt) << "due";
  // A reopen due in 1 s doesn't stretch the wait, which stays at the 50 ms of an idle engine.
  s.slot.source = Gt7ReopenAt{now + 1s, varnell_test::kConsole};
  EXPECT_EQ(command_wait(s), std::chrono::nanoseconds(50ms));
  s.slot.source = Detecting{};  // every port failed: no socket listens
  EXPECT_EQ(command_wait(s), std::chrono::nanoseconds(50ms));
}

TEST(EngineLoop, BlockedDemoMakesThirtyStepsThenGoesOnFromNow) {
  Rig rig;
  EngineState& s = *rig.state;
  s.slot.source =
      Gt7Demo{gt7::demo::build_demo_track(gt7::protocol::raw::PacketType::C), rig.clock.now()};
  s.slot.kind = model::StatusSource::Demo;
  rig.host->clear();
  // Two seconds at 60 steps a second owe about 120 steps. One call makes 30 of them and moves
  // next_step to now, so the other 90 or so are never caught up.
  rig.net.clock.advance(2s);
  step_source(s);
  EXPECT_EQ(rig.host->count(EventKind::Frame), 30u);
  EXPECT_EQ(std::get<Gt7Demo>(s.slot.source).next_step, rig.clock.now())
      << "the backlog is dropped";
  // next_step equals now, so this call makes one step and sets the next a packet time later. The
  // call after it, with the clock unmoved, makes none.
  rig.host->clear();
  step_source(s);
  EXPECT_EQ(rig.host->count(EventKind::Frame), 1u) << "due now";
  step_source(s);
  EXPECT_EQ(rig.host->count(EventKind::Frame), 1u) << "the next one is 16.7 ms away";
  const auto last = json::parse(rig.host->calls().back().json).value().at("d");
  EXPECT_EQ(last.at("source"), 3) << "demo";
  EXPECT_EQ(last.at("cap"), 4) << "layout C";
}

// The GT7 link gives up a failing socket after 50 errors in a row and reopens it 1 s later
// at the same console.
TEST(EngineLoop, Gt7SocketErrorsReopenOneSecondLater) {
  Rig rig;
  EngineState& s = *rig.state;
  s.slot.kind = model::StatusSource::Live;  // as the command sets it
  open_live_source(s, varnell_test::kConsole);
  ASSERT_TRUE(std::holds_alternative<Gt7Live>(s.slot.source));
  // One error per step, ending one short of the limit, shows that the link is still held at 49.
  for (int i = 0; i < 49; ++i) {
    rig.net.net.inbox.push_back(varnell_test::receive_error(platform::SocketErrorKind::Other, "x"));
    step_source(s);
  }
  EXPECT_TRUE(std::holds_alternative<Gt7Live>(s.slot.source)) << "49 errors";
  rig.net.net.inbox.push_back(varnell_test::receive_error(platform::SocketErrorKind::Other, "x"));
  step_source(s);
  ASSERT_TRUE(std::holds_alternative<Gt7ReopenAt>(s.slot.source));
  EXPECT_EQ(std::get<Gt7ReopenAt>(s.slot.source).address, varnell_test::kConsole);
  EXPECT_EQ(std::get<Gt7ReopenAt>(s.slot.source).due, rig.clock.now() + 1s);
  EXPECT_EQ(s.slot.kind, model::StatusSource::Live);
  // The clock stops 1 ms before the due time and then reaches it exactly, which shows that the
  // reopen happens at the due time and not a step later.
  rig.net.clock.advance(999ms);
  step_source(s);
  EXPECT_TRUE(std::holds_alternative<Gt7ReopenAt>(s.slot.source));
  rig.net.clock.advance(1ms);
  step_source(s);
  EXPECT_TRUE(std::holds_alternative<Gt7Live>(s.slot.source));
}

TEST(EngineLoop, ConsoleFoundWhileSearchingIsAnnouncedOnce) {
  Rig rig;
  EngineState& s = *rig.state;
  // The link is put into its search before it enters the slot, so the first datagram received is
  // what finds the console.
  Gt7Live live{gt7::udp::Gt7Link(rig.net.env())};
  live.link.find_playstation({}, true);
  s.slot.source = std::move(live);
  auto demo = gt7::demo::build_demo_track(gt7::protocol::raw::PacketType::A);
  const auto datagram = gt7::demo::next_demo_packet(demo);
  rig.net.net.inbox.push_back(varnell_test::datagram_from(varnell_test::kConsole, datagram));
  // Both datagrams wait in the inbox before the single step, so the second arrives when the
  // console is already known and must not raise another notice.
  rig.net.net.inbox.push_back(varnell_test::datagram_from(varnell_test::kConsole, datagram));
  rig.host->clear();
  step_source(s);
  const auto calls = rig.host->calls();
  std::vector<std::string> notices;
  // Other notices may come from the same packets, so just those naming the console are compared.
  for (const auto& c : calls)
    if (c.kind == EventKind::Notice && c.json.find("playStation") != std::string::npos)
      notices.push_back(c.json);
  EXPECT_EQ(notices, std::vector<std::string>{
                         R"({"t":"notice","d":{"kind":"playStationFound","ip":"192.168.1.30"}})"});
}

TEST(EngineLoop, SearchGivenUpHoldsNotFound) {
  Rig rig;
  EngineState& s = *rig.state;
  Gt7Live live{gt7::udp::Gt7Link(rig.net.env())};
  live.link.find_playstation({}, true);
  s.slot.source = std::move(live);
  // The bound of 300 steps, 30 s of engine time, keeps the test from hanging if the search never
  // ends. The loop leaves as soon as the slot turns idle.
  for (int i = 0; i < 300 && !std::holds_alternative<Idle>(s.slot.source); ++i) {
    rig.net.clock.advance(100ms);
    step_source(s);
  }
  ASSERT_TRUE(std::holds_alternative<Idle>(s.slot.source));
  EXPECT_EQ(rig.host->calls().back().json, R"({"t":"notice","d":{"kind":"playStationNotFound"}})");
  ASSERT_TRUE(s.published.held_status);
  EXPECT_EQ(s.published.held_status->messageKey, "conn.msg.notFound");
  EXPECT_EQ(s.published.held_status->localPort, 0u);
  EXPECT_EQ(s.slot.kind, model::StatusSource::None);
  // The slot is idle by now, yet a status sent later still carries the held text instead of the
  // idle one, "conn.msg.idle".
  rig.host->clear();
  emit_status(s);
  const auto status = json::parse(rig.host->calls().back().json).value().at("d");
  EXPECT_EQ(status.at("messageKey"), "conn.msg.notFound");
}

TEST(TrackLibraryLoad, FolderPerGameOnlyWithADataDirectory) {
  varnell_test::TempDir temp;
  const auto dir = temp.path();
  EngineStart start;
  // Without a data directory the library is empty and has no folder, so nothing is made on disk.
  EXPECT_TRUE(load_game_track_library(start, model::GameId::F1).tracks().empty());
  EXPECT_FALSE(load_game_track_library(start, model::GameId::F1).folder());
  start.data_dir = dir;
  EXPECT_EQ(load_game_track_library(start, model::GameId::F1).folder(), dir / "tracks-f1");
  // GT7 uses the plain name "tracks", while F1 has its game in the folder name.
  EXPECT_EQ(load_game_track_library(start, model::GameId::Gt7).folder(), dir / "tracks");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "tracks-f1"));
}

}  // namespace
}  // namespace varnell_core::engine::loop
