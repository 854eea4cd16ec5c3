/*
 * Drives the engine's session-event and command handlers on a rig and compares what comes out:
 * storage messages, notices, events and files. The storage tests install a writer that only keeps
 * its messages, so a run can be checked as an ordered list of variant names. Laps and session
 * starts enter through `handle_session_events`, and `stored_session_id` carries the open stored
 * session from one call to the next. The reference tests first write a stored lap to disk and then
 * ask the engine for it. The track tests watch the change counter and the order of the events
 * sent.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/writer/session_writer.h"
#include "engine/writer/writer_fixtures.h"
#include "frame_rig.h"
#include "support/paths.h"
#include "track/library/library_builders.h"

namespace varnell_core::engine::loop {
namespace {

using model::GameId;
using model::StatusSource;
using session::records::LapCompleted;
using session::records::SessionNotice;
using session::records::SessionStarted;
namespace cmd = command;
namespace w = writer;

// The message and context of the rig's live session as it stands.
w::Session session_message(const EngineState& s) {
  return build_session_message(s.session, s.memory, s.game);
}
context::SessionContext session_context(const EngineState& s) {
  return build_session_context(s.session, s.memory, s.game);
}

// A session writer that keeps every message it takes; `refuse` turns the next sends of
// that variant index away.
struct KeepingWriter final : SessionWriterLink {
  // Shared, because the writer itself moves into the engine while the test still has to read the
  // list and change `refuse`.
  std::shared_ptr<std::vector<w::StorageMsg>> kept = std::make_shared<std::vector<w::StorageMsg>>();
  // -1 equals no variant index, so nothing is refused until a test sets a number, such as 1 for
  // Context.
  std::shared_ptr<int> refuse = std::make_shared<int>(-1);
  // A refused message returns false before it is kept, so `kept` holds just the messages the
  // engine was told were taken.
  bool send(w::StorageMsg message) override {
    if (static_cast<int>(message.index()) == *refuse) return false;
    kept->push_back(std::move(message));
    return true;
  }
  // The reply goes straight back to the caller, as there is no queue here for it to wait in.
  std::optional<cmd::CommandReply> barrier(cmd::CommandReply reply) override { return reply; }
  void close_and_join() override {}
};

// Puts a `KeepingWriter` into the state of a `FrameRig` and holds on to its two shared pointers,
// so a test can read the messages and turn sends away after the engine owns the writer.
struct WriterRig : FrameRig {
  std::shared_ptr<std::vector<w::StorageMsg>> kept;
  std::shared_ptr<int> refuse;
  explicit WriterRig(StatusSource kind = StatusSource::Live, GameId game = GameId::Gt7,
                     std::optional<std::filesystem::path> dir = std::nullopt)
      : FrameRig(kind, game, std::move(dir)) {
    auto writer = std::make_unique<KeepingWriter>();
    // Both pointers must be copied before the move below, which leaves `writer` null.
    kept = writer->kept;
    refuse = writer->refuse;
    s().stored.writer = std::move(writer);
  }
  // The variant names of the messages kept, in order.
  std::vector<std::string> names() const {
    // Indexed by the variant's position, so the names must stand in the order of the alternatives
    // of `StorageMsg`: 0 is Race, 5 is Session, 9 is End. An alternative added there needs its
    // name at the same place here, or the later names shift and the last index runs past the
    // array.
    static const char* const kNames[] = {"Race",    "Context", "Retry",     "Barrier", "Snapshot",
                                         "Session", "Lap",     "Recording", "Track",   "End"};
    std::vector<std::string> out;
    for (const auto& m : *kept) out.emplace_back(kNames[m.index()]);
    return out;
  }
  // Picks by type and keeps the sending order, so an index counts within that type alone:
  // `all<w::Lap>()[1]` is the second lap whatever was sent between the two.
  template <class T>
  std::vector<T> all() const {
    std::vector<T> out;
    for (const auto& m : *kept)
      if (const T* t = std::get_if<T>(&m)) out.push_back(*t);
    return out;
  }
  // The session id is read from the live session at the time of the call, so a lap built before a
  // reset would carry the old id. Number and time are the same for each lap; tests tell laps apart
  // by `id`.
  SessionNotice lap(const std::string& id) {
    LapCompleted lap;
    lap.lap.lapId = id;
    lap.lap.number = 1;
    lap.lap.timeMs = 90'000;
    lap.sessionId = s().session.session_id;
    return SessionNotice{lap};
  }
};

// The whole text of the notice is compared, so the order of the keys counts, and `pending` is 1
// for each lap, also for the second of two.
std::string saving(const std::string& session, const std::string& lap) {
  return R"({"t":"notice","d":{"kind":"persistence","sessionId":")" + session + R"(","lapId":")" +
         lap + R"(","state":"saving","pending":1,"detail":""}})";
}

// The lap enters by the same call as a live one, but for these two sources it must neither reach
// the writer nor raise a persistence notice.
TEST(StoredSession, DemoAndReplayLapsReachOnlyTheEngineerAndMax) {
  for (StatusSource kind : {StatusSource::Demo, StatusSource::Replay}) {
    WriterRig rig(kind);
    handle_session_events(rig.s(), {rig.lap("L1")});
    EXPECT_TRUE(rig.kept->empty()) << static_cast<int>(kind);
    EXPECT_TRUE(rig.notices_of("persistence").empty());
    EXPECT_EQ(rig.notices_of("session").size(), 1u) << "the lap's own notice goes out";
  }
}

// No stored session is open at the start, so the first lap opens it and Session and Context come
// ahead of that lap. The second lap finds it open and adds just Lap and Race. In both cases the
// lap goes before the race update.
TEST(StoredSession, TwoLapsOfOneFrameGoInOrderEachWithItsSavingNotice) {
  WriterRig rig;
  const std::string id = rig.s().session.session_id;
  handle_session_events(rig.s(), {rig.lap("L1"), rig.lap("L2")});
  EXPECT_EQ(rig.names(),
            (std::vector<std::string>{"Session", "Context", "Lap", "Race", "Lap", "Race"}));
  const auto laps = rig.all<w::Lap>();
  ASSERT_EQ(laps.size(), 2u);
  EXPECT_EQ(laps[0].lap.lapId, "L1");
  EXPECT_EQ(laps[1].lap.lapId, "L2");
  EXPECT_EQ(laps[0].id, id);
  // The notice was built without a completion time; the expected one is the time of the engine's
  // clock.
  EXPECT_EQ(laps[0].completed_ms, rig.s().env.clock->unix_ms());
  EXPECT_EQ(rig.notices_of("persistence"),
            (std::vector<std::string>{saving(id, "L1"), saving(id, "L2")}));
  EXPECT_EQ(rig.s().stored.stored_session_id, id);
}

// The writer stores what the notice carries; nothing is read back from the live session,
// whose laps here hold neither samples nor a trace.
TEST(StoredSession, ALapGoesToTheWriterWithTheSamplesAndTraceItsNoticeCarries) {
  WriterRig rig;
  SessionNotice notice = rig.lap("L1");
  auto& completed = std::get<LapCompleted>(notice);
  completed.samples = std::vector<model::LapSample>(3);
  completed.detail.emplace();
  completed.detail->first.time = {0.f, 16.f, 33.f};
  completed.detail->second.lapId = "L1";
  handle_session_events(rig.s(), {notice});
  const auto laps = rig.all<w::Lap>();
  ASSERT_EQ(laps.size(), 1u);
  ASSERT_TRUE(laps[0].samples);
  EXPECT_EQ(laps[0].samples->size(), 3u);
  ASSERT_TRUE(laps[0].trace);
  EXPECT_EQ(laps[0].trace->first.time, (std::vector<float>{0.f, 16.f, 33.f}));
  EXPECT_EQ(laps[0].trace->second.lapId, "L1");

  // Without them the lap is stored without samples or trace.
  handle_session_events(rig.s(), {rig.lap("L2")});
  // This list covers both calls, so the lap without samples is at index 1.
  const auto both = rig.all<w::Lap>();
  ASSERT_EQ(both.size(), 2u);
  EXPECT_FALSE(both[1].samples);
  EXPECT_FALSE(both[1].trace);
}

TEST(StoredSession, ANewSessionEndsTheStoredOneOnlyWhenItsIdDiffers) {
  WriterRig rig;
  rig.s().running = true;
  open_stored_session(rig.s());
  const std::string old_id = rig.s().session.session_id;
  // A start notice with the id that is already stored must leave the stored session open.
  handle_session_events(rig.s(), {SessionNotice{SessionStarted{old_id}}});
  EXPECT_EQ(rig.names(), (std::vector<std::string>{"Session", "Context"})) << "same id: no End";

  // Resets the live session in place and returns the notice of the new one. From here on
  // `session_id` is the new id, which is why the old one was copied first.
  auto started = session::live::reset_live_session(rig.s().session, rig.s().start.settings);
  handle_session_events(rig.s(), {started});
  // `kept` was not cleared, so the first two names still come from the opening above.
  EXPECT_EQ(rig.names(), (std::vector<std::string>{"Session", "Context", "Race", "End"}))
      << "the race's end, then the session's";
  EXPECT_EQ(rig.all<w::End>().at(0).id, old_id);
  EXPECT_FALSE(rig.s().stored.stored_session_id) << "not recording: the new one opens later";
}

TEST(StoredSession, WhileRecordingANewSessionOpensAtOnceWithItsRecording) {
  WriterRig rig;
  rig.s().running = true;
  // The active path is what sets this case apart from the one before: with it the new session is
  // stored at once instead of waiting for a later opening, and a Recording message ties the path
  // to it.
  rig.s().recording.recorder->set_active_path(std::filesystem::path("/rec/a.vrec"));
  open_stored_session(rig.s());
  const std::string old_id = rig.s().session.session_id;
  auto started = session::live::reset_live_session(rig.s().session, rig.s().start.settings);
  // Drops the messages of the opening, so the list below starts with the change of session.
  rig.kept->clear();
  handle_session_events(rig.s(), {started});
  // The old session has to be finished before the new one begins; Recording comes last because it
  // names a session the writer must already have.
  EXPECT_EQ(rig.names(),
            (std::vector<std::string>{"Race", "End", "Session", "Context", "Recording"}));
  EXPECT_EQ(rig.all<w::End>().at(0).id, old_id);
  const auto recording = rig.all<w::Recording>().at(0);
  EXPECT_EQ(recording.id, rig.s().session.session_id);
  EXPECT_EQ(recording.path, "/rec/a.vrec");
}

TEST(StoredSession, Gt7CarNamesByCode) {
  struct Case {
    std::int32_t code;
    const char* name;
  };
  // Code 0 gives an empty name, while a code without a known name gives a text that contains the
  // code, so the car can still be told apart.
  const Case cases[] = {{0, ""}, {1234, "Unknown Car \xE2\x80\x94 ID 1234"}};
  for (const Case& c : cases) {
    WriterRig rig;
    // The car code is taken from the previous packet, so placing one in `memory` is enough; no
    // frame has to run.
    rig.s().memory.previous_packet = gt7_packet(1, PacketType::A, c.code);
    const w::Session message = session_message(rig.s());
    EXPECT_EQ(message.car_code, c.code);
    EXPECT_EQ(message.car_name, c.name) << c.code;
  }
  WriterRig none;  // no packet yet
  EXPECT_EQ(session_message(none.s()).car_code, 0);
  EXPECT_FALSE(session_message(none.s()).category);
}

// The class comes from the game's text channel if that has one, here "GT3 Pro" although the
// standings say "GT4". Without a channel the standings entry of the player's car is used. The name
// is trimmed, " GT4 " to "GT4", and the key is its lower-case form with a hyphen for the blank,
// behind the prefix "acc:class:".
TEST(StoredSession, TheVehicleClassOfAnotherGame) {
  struct Case {
    const char* what;
    std::vector<games::TextChannel> channels;
    std::optional<std::string> standings_class;
    std::optional<std::string> key, name;
  };
  const Case cases[] = {
      {"the class text", {{"vehicle.class", "GT3 Pro"}}, "GT4", "acc:class:gt3-pro", "GT3 Pro"},
      {"blanks only", {{"vehicle.class", "   "}}, std::nullopt, std::nullopt, std::nullopt},
      {"the standings' player car", {}, " GT4 ", "acc:class:gt4", "GT4"},
  };
  for (const Case& c : cases) {
    WriterRig rig(StatusSource::Live, GameId::Acc);
    rig.s().memory.text_channels = c.channels;
    model::CarStanding me;
    // Marks the entry as the player's own, the one whose class may stand in for the missing
    // channel.
    me.player = true;
    me.class_ = c.standings_class;
    rig.s().memory.standings = {me};
    const auto context = session_context(rig.s());
    EXPECT_EQ(context.vehicleClassKey, c.key) << c.what;
    EXPECT_EQ(context.vehicleClassName, c.name) << c.what;
  }
  // This game fills the category, whereas the GT7 message in the test above leaves it empty.
  WriterRig acc(StatusSource::Live, GameId::Acc);
  EXPECT_EQ(session_message(acc.s()).category, "ACC");
}

TEST(StoredSession, AnUnchangedContextIsNotSentAndAFailedOneIsSentAgain) {
  WriterRig rig(StatusSource::Live, GameId::Acc);
  rig.s().running = true;
  open_stored_session(rig.s());
  // Opening has already sent this context, so sending the same one again must add nothing.
  send_context(rig.s().stored, session_context(rig.s()));
  EXPECT_EQ(rig.names(), (std::vector<std::string>{"Session", "Context"}));

  *rig.refuse = 1;  // Context
  // The context has to differ from the last one sent, or it would be held back as unchanged and
  // the refusal would not be reached.
  rig.s().memory.text_channels = {{"vehicle.carId", "ferrari_296_gt3"}};
  send_context(rig.s().stored, session_context(rig.s()));
  EXPECT_EQ(rig.all<w::Context>().size(), 1u);
  *rig.refuse = -1;
  // The refused context must not count as sent. If it did, this lap would find it unchanged and
  // the writer would keep the old car.
  handle_session_events(rig.s(), {rig.lap("L1")});
  const auto contexts = rig.all<w::Context>();
  ASSERT_EQ(contexts.size(), 2u) << "the next lap sends it again";
  EXPECT_EQ(contexts[1].context.carKey, session_context(rig.s()).carKey);
}

// The race update has to go out before End, and its last event must be the one that tells the
// session ended. Afterwards no stored session is open.
TEST(StoredSession, TheSourceStoppingEndsTheRaceAndTheSession) {
  WriterRig rig;
  rig.s().running = true;
  open_stored_session(rig.s());
  const std::string id = rig.s().session.session_id;
  stop_source(rig.s());
  EXPECT_EQ(rig.names(), (std::vector<std::string>{"Session", "Context", "Race", "End"}));
  const auto race = rig.all<w::Race>().at(0);
  EXPECT_EQ(race.id, id);
  // Fatal on purpose: `back()` on an empty list is undefined.
  ASSERT_FALSE(race.update.events.empty());
  EXPECT_EQ(session::records::session_event_kind_text(race.update.events.back().kind),
            "sessionEnded");
  EXPECT_FALSE(rig.s().stored.stored_session_id);
}

// --- Reference commands ------------------------------------------------------------------

// An ACC session whose car and track are told by the game, as the live context builds them.
void tell_car_and_track(EngineState& state, const std::string& car) {
  state.memory.text_channels = {{"vehicle.carId", car}, {"session.trackId", "spa"}};
}

// A stored session of the same car and track with one lap (samples or none) in DIR.
void store_session(const std::filesystem::path& dir, const context::SessionContext& context,
                   bool samples) {
  // Messages are put in the queue by hand and applied in this thread, so the lap is on disk when
  // the function returns. Session goes first, then its context, then the lap that belongs to it.
  auto writer = w::make_session_writer(dir / "gt7.db", std::make_shared<RecordingHost>());
  writer.queue.push_back(varnell_test::writer::session_message("stored"));
  writer.queue.push_back(w::Context{"stored", context});
  auto lap = varnell_test::writer::lap_message("stored", "S1", 3);
  // The summary's flag has to agree with the missing samples, so both are changed together.
  if (!samples) {
    lap.samples.reset();
    lap.lap.hasSamples = false;
  }
  writer.queue.push_back(std::move(lap));
  // A fatal failure here leaves only this function, not the test that called it.
  ASSERT_TRUE(w::apply_storage_messages(writer));
}

TEST(ReferenceCommands, AStoredLapNeedsTheSameGameCarAndTrack) {
  struct Case {
    const char* what;
    bool data_dir;
    std::string live_car;  // empty: not known yet
    bool samples;
    const char* key;
    std::size_t session_events;
  };
  // The cases follow the order of the checks. A mismatch of context is answered first and sends no
  // session event. Samples come next: the fourth case has no learned track either, yet reports the
  // samples. The last case passes both and fails on the track.
  const Case cases[] = {
      {"no data directory", false, "ferrari", true, "reference.incompatibleContext", 0},
      {"another car", true, "porsche", true, "reference.incompatibleContext", 0},
      {"car not known yet", true, "", true, "reference.incompatibleContext", 0},
      {"no samples", true, "ferrari", false, "reference.noSamples", 1},
      {"no learned track", true, "ferrari", true, "reference.needTrack", 1},
  };
  for (const Case& c : cases) {
    varnell_test::TempDir temp;
    FrameRig rig(StatusSource::Live, GameId::Acc,
                 c.data_dir ? std::optional(temp.path()) : std::nullopt);
    tell_car_and_track(rig.s(), "ferrari");
    // Stored with the ferrari context in each case, even without a data directory, so only the one
    // condition named by the case can make the lap unusable.
    store_session(temp.path(), session_context(rig.s()), c.samples);
    // Clearing the channels removes the track along with the car.
    if (c.live_car.empty())
      rig.s().memory.text_channels.clear();
    else
      tell_car_and_track(rig.s(), c.live_car);
    // Forgets the calls made during setup, so the notices and counts below belong to the command
    // alone.
    rig.host->clear();
    rig.apply(cmd::SetStoredReference{"stored", 3, std::nullopt, std::string("S1")});
    EXPECT_EQ(rig.notices(),
              std::vector<std::string>{R"({"t":"notice","d":{"kind":"error","key":")" +
                                       std::string(c.key) + R"(","detail":""}})"})
        << c.what;
    EXPECT_EQ(rig.count(EventKind::Session), c.session_events) << c.what;
    EXPECT_FALSE(rig.s().session.reference.stored) << c.what;
  }
}

TEST(ReferenceCommands, SelectedWithoutALapClearsThePickAndTheStoredReference) {
  FrameRig rig(StatusSource::Live, GameId::Acc);
  // Both are set beforehand, so the checks below show that the command clears them and not merely
  // that they start empty. The mode still becomes Selected.
  rig.s().session.reference.stored = true;
  rig.s().session.reference.selected_lap = session::live::SelectedLap{4, 91'000.0};
  rig.apply(
      cmd::SetReference{model::ReferenceMode::Selected, std::nullopt, std::nullopt, std::nullopt});
  EXPECT_FALSE(rig.s().session.reference.stored);
  EXPECT_FALSE(rig.s().session.reference.selected_lap);
  EXPECT_EQ(rig.s().start.settings.referenceMode, model::ReferenceMode::Selected);
  EXPECT_EQ(rig.count(EventKind::Session), 1u);
}

// --- Track commands ----------------------------------------------------------------------

TEST(TrackCommands, ExportWritesTheTrackOrTellsTheWriteFailure) {
  varnell_test::TempDir temp;
  FrameRig rig(StatusSource::Live, GameId::Acc);
  rig.s().session.track_library->upsert_track(varnell_test::library::loop_record("a"));
  // An unknown id writes no file and, as the check for empty calls below shows, raises no notice
  // either.
  rig.apply(cmd::TrackExport{"unknown", temp / "x.json"});
  EXPECT_FALSE(std::filesystem::exists(temp / "x.json"));
  rig.apply(cmd::TrackExport{"a", temp / "a.json"});
  EXPECT_EQ(varnell_test::read_file(temp / "a.json"),
            varnell_test::library::file_text(varnell_test::library::loop_record("a")));
  EXPECT_TRUE(rig.host->calls().empty()) << "no event for an export";
  // The parent directory does not exist, and the export reports the failure instead of creating
  // it.
  rig.apply(cmd::TrackExport{"a", temp / "missing" / "a.json"});
  ASSERT_EQ(rig.notices_of("error").size(), 1u);
  EXPECT_EQ(rig.last(EventKind::Notice).at("key"), "error.fileWrite");
}

TEST(TrackCommands, EachChangeStepsTheCounterAndSendsTracksAndSession) {
  struct Case {
    const char* what;
    std::function<cmd::CommandBody()> body;
    // Steps made by the command itself, without the one of the reload. A rename moves the counter
    // by 1 + 1 = 2, changed packs by 2 + 1 = 3.
    std::uint64_t steps;
    std::vector<EventKind> kinds;
  };
  const std::vector<EventKind> events = {EventKind::Tracks, EventKind::Session};
  // A failed import still sends both events, after its error notice, and still steps the counter.
  const std::vector<EventKind> failed = {EventKind::Notice, EventKind::Tracks, EventKind::Session};
  const Case cases[] = {
      {"rename",
       [] {
         return cmd::CommandBody{cmd::TrackRename{"a", "Ring", "GP"}};
       },
       1, events},
      {"delete", [] { return cmd::CommandBody{cmd::TrackDelete{"a"}}; }, 1, events},
      {"duplicate", [] { return cmd::CommandBody{cmd::TrackDuplicate{"a"}}; }, 1, events},
      {"sectors of another track",
       [] {
         return cmd::CommandBody{cmd::TrackSetSectors{"a", {0.5}}};
       },
       1, events},
      {"invalid import", [] { return cmd::CommandBody{cmd::TrackImport{"{"}}; }, 1, failed},
      {"packs changed", [] { return cmd::CommandBody{cmd::TrackPacksChanged{}}; }, 2, events},
  };
  for (const Case& c : cases) {
    FrameRig rig(StatusSource::Live, GameId::Acc);
    rig.s().session.track_library->upsert_track(varnell_test::library::loop_record("a"));
    // Read after the track is added, so only the command's own steps are measured.
    const std::uint64_t before = rig.s().session.change_counter;
    rig.apply(c.body());
    // The reload that follows every change steps it once more.
    EXPECT_EQ(rig.s().session.change_counter, before + c.steps + 1) << c.what;
    EXPECT_EQ(rig.kinds(), c.kinds) << c.what;
  }
  FrameRig rig(StatusSource::Live, GameId::Acc);
  rig.s().session.track_library->upsert_track(varnell_test::library::loop_record("a"));
  rig.apply(cmd::TrackSetSectors{"a", {0.5}});
  EXPECT_EQ(rig.s().session.track_library->find_track("a")->sectors, std::vector<double>{0.5});
  rig.apply(cmd::TrackImport{"{"});
  // The session event must carry the counter as it stands after the last step; an event built
  // earlier would show a lower version.
  EXPECT_EQ(rig.last(EventKind::Session).at("version"), rig.s().session.change_counter);
}

// The same command makes three steps on a live source; during a demo it must leave the counter
// alone and send nothing.
TEST(TrackCommands, PacksChangedDuringADemoChangesNothing) {
  FrameRig rig(StatusSource::Demo, GameId::Acc);
  const std::uint64_t before = rig.s().session.change_counter;
  rig.apply(cmd::TrackPacksChanged{});
  EXPECT_EQ(rig.s().session.change_counter, before);
  EXPECT_TRUE(rig.host->calls().empty());
}

TEST(TrackCommands, RenameTellsTheWriterTheStoredSessionsTrack) {
  WriterRig rig(StatusSource::Live, GameId::Acc);
  rig.s().session.track_library->upsert_track(varnell_test::library::loop_record("a"));
  rig.apply(cmd::TrackRename{"a", "Ring", "GP"});
  EXPECT_TRUE(rig.kept->empty()) << "no stored session, nothing to rename";
  rig.s().running = true;
  open_stored_session(rig.s());
  rig.apply(cmd::TrackRename{"a", "Ring", "North"});
  const auto tracks = rig.all<w::Track>();
  ASSERT_EQ(tracks.size(), 1u);
  EXPECT_EQ(tracks[0].id, rig.s().session.session_id);
  // The expected name is read from the live session, not from the command's text, since the
  // message describes the track of the stored session.
  EXPECT_EQ(tracks[0].name, session::live::current_track_name(rig.s().session));
}

}  // namespace
}  // namespace varnell_core::engine::loop
