/*
 * Checks how race updates are written to and read back from a real database file in a temporary
 * folder. The tests send events and an optional observation through record_race_events for session
 * "s1", then compare what read_race_history returns with what direct SQL finds in the two tables.
 * Events pile up by id, while a session holds one observation that newer ones replace. The session
 * row has to exist before anything is recorded, so the fixture creates it first. Some tests damage
 * rows or hold a lock to show that a write or read fails as a whole.
 */
#include "storage/race/race_events.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "session/records/race_records.h"
#include "storage/db/db_test_support.h"
#include "storage/db/session_database.h"
#include "storage/db/session_rows.h"
#include "support/paths.h"

namespace model = varnell_core::model;

using namespace varnell_core::storage::db;
using namespace varnell_core::storage::race;
using namespace varnell_test::db;
using varnell_core::model::CarStanding;
using varnell_core::session::records::RaceObservation;
using varnell_core::session::records::RaceUpdate;
using varnell_core::session::records::SessionEvent;
using varnell_core::session::records::SessionEventKind;
using varnell_test::TempDir;
namespace records = varnell_core::session::records;

namespace {

SessionEvent event(std::string id, std::int64_t at_ms,
                   SessionEventKind kind = SessionEventKind::LapCompleted) {
  // The event is complete by default, so tests need to vary only id, time and kind.
  SessionEvent e;
  e.id = std::move(id);
  e.atMs = at_ms;
  e.kind = kind;
  e.complete = true;
  return e;
}

// The observation and its single car share one position, so a test can tell which observation was
// stored by looking at the position alone.
RaceObservation observation(std::int64_t at_ms, std::uint32_t position = 3) {
  RaceObservation o;
  o.observedAtMs = at_ms;
  o.position = position;
  o.provenance = "normalizedTelemetry";
  CarStanding c;
  c.position = position;
  c.name = "Me";
  c.player = true;
  o.standings = {c};
  return o;
}

class RaceEvents : public ::testing::Test {
 protected:
  // dir_ is declared before db_, so the folder exists when the file is opened, and the connection
  // is closed before the folder is removed. Session "s1" must be there because recording for an
  // unknown session breaks a constraint.
  RaceEvents() : db_(open_database(dir_ / "gt7.db").value()) {
    EXPECT_TRUE(ensure_live_session(db_, "s1").value());
  }

  // A failed ASSERT leaves this helper but not the test that called it, so later checks still run.
  void record(const RaceUpdate& u) {
    auto s = record_race_events(db_, "s1", u);
    ASSERT_TRUE(s) << s.error().message;
  }
  // ASSERT cannot be used in a function that returns a value, so a failed read is reported with
  // EXPECT and an empty history is handed back.
  RaceHistory history(std::uint32_t limit = 100, const std::string& id = "s1") {
    auto h = read_race_history(db_, id, limit);
    EXPECT_TRUE(h) << h.error().message;
    return h ? std::move(h).value() : RaceHistory{};
  }
  std::string stored_observation() {
    return one(db_, "SELECT data FROM session_observations WHERE session_id='s1'");
  }

  TempDir dir_;
  SessionDatabase db_;
};

}  // namespace

TEST_F(RaceEvents, TheSameUpdateTwiceStoresItOnce) {
  const RaceUpdate u{{event("e1", 100, SessionEventKind::SessionStarted), event("e2", 200)},
                     observation(150)};
  record(u);
  // Repeating an update is a success that changes nothing, so a caller may send it again.
  record(u);
  EXPECT_EQ(one(db_, "SELECT count(*) FROM session_events"), "2");
  const auto h = history();
  EXPECT_EQ(h.total_events, 2u);
  ASSERT_EQ(h.events.size(), 2u);
  EXPECT_EQ(h.events[0], u.events[0]);
  EXPECT_EQ(h.events[1], u.events[1]);
  EXPECT_EQ(h.observation, u.observation);
  // Id and time are kept in their own columns as well as in the JSON text, and the two must agree.
  EXPECT_EQ(one(db_, "SELECT event_id||'|'||at_ms FROM session_events WHERE event_id='e2'"),
            "e2|200");
  EXPECT_EQ(one(db_, "SELECT data FROM session_events WHERE event_id='e2'"),
            records::session_event_json(u.events[1]));
}

TEST_F(RaceEvents, AStoredEventIdKeepsItsFirstRow) {
  record({{event("e1", 100)}, std::nullopt});
  // The same id with another time is not an error: 999 is dropped and the row stays at 100.
  record({{event("e1", 999)}, std::nullopt});
  EXPECT_EQ(one(db_, "SELECT at_ms FROM session_events"), "100");
}

TEST_F(RaceEvents, ObservationsAreReplacedByNewerOnesAndAtTheFirstEnd) {
  record({{}, observation(5000, 3)});
  record({{}, observation(4000, 1)});  // older: stays
  EXPECT_EQ(history().observation->position, 3u);
  record({{}, observation(5000, 2)});  // equal, no end: stays
  EXPECT_EQ(history().observation->position, 3u);
  record({{}, observation(6000, 4)});  // newer: replaces
  EXPECT_EQ(history().observation->position, 4u);
  // Equal, with the session's first "sessionEnded": replaces.
  const RaceUpdate end{{event("end", 7000, SessionEventKind::SessionEnded)}, observation(6000, 5)};
  // The observation time is 6000 both here and in the row, so it is the event "end" that lets
  // position 5 replace 4.
  record(end);
  EXPECT_EQ(history().observation->position, 5u);
  // The same end again, or another equal observation with a second end: stays.
  record({{event("end", 7000, SessionEventKind::SessionEnded)}, observation(6000, 6)});
  record({{event("end2", 7001, SessionEventKind::SessionEnded)}, observation(6000, 7)});
  EXPECT_EQ(history().observation->position, 5u);
}

TEST_F(RaceEvents, ABlankEventIdStoresNothing) {
  // Blank covers Unicode white space too: U+3000 is the ideographic space.
  for (const char* blank : {"", "   ", "\t\u3000"}) {
    // The good event stands before the blank one, so a count of zero shows that nothing of the
    // update was kept, not even the part ahead of the bad id.
    const RaceUpdate u{{event("good", 1), event(blank, 2)}, observation(1)};
    auto s = record_race_events(db_, "s1", u);
    ASSERT_FALSE(s) << blank;
    EXPECT_EQ(s.error().message, "race event id is empty");
  }
  EXPECT_EQ(one(db_, "SELECT count(*) FROM session_events"), "0");
  EXPECT_EQ(one(db_, "SELECT count(*) FROM session_observations"), "0");
  // The id is stored as given, not trimmed.
  record({{event(" e1 ", 1)}, std::nullopt});
  EXPECT_EQ(one(db_, "SELECT '[' || event_id || ']' FROM session_events"), "[ e1 ]");
}

TEST_F(RaceEvents, AnUnknownSessionIsAConstraintFailure) {
  auto s = record_race_events(db_, "nobody", {{event("e1", 1)}, std::nullopt});
  ASSERT_FALSE(s);
  EXPECT_NE(s.error().message.find("constraint failed"), std::string::npos) << s.error().message;
  EXPECT_EQ(one(db_, "SELECT count(*) FROM session_events"), "0");
}

TEST_F(RaceEvents, TheStoredObservationIsCleanedAndForced) {
  // The position 1001 lies one past the highest accepted value, 1000.
  RaceObservation o = observation(10, 1001);
  o.isFinal = true;
  o.provenance = "officialResults";
  CarStanding far;
  far.position = 1001;
  far.name = "far";
  CarStanding slow;
  slow.position = 2;
  slow.name = "slow";
  // A negative gap and an infinite interval are each dropped on their own, while the car and its
  // valid best lap of 90000 stay.
  slow.gapMs = -3.0;
  slow.intervalMs = std::numeric_limits<double>::infinity();
  slow.bestLapMs = 90'000.0;
  o.standings = {far, slow};
  record({{}, o});
  const auto h = history();
  ASSERT_TRUE(h.observation);
  // The caller's final flag and provenance are overwritten, so a stored observation does not pass
  // as an official result.
  EXPECT_FALSE(h.observation->isFinal);
  EXPECT_EQ(h.observation->provenance, "normalizedTelemetry");
  EXPECT_EQ(h.observation->position, std::nullopt);  // 1001 is out of range
  ASSERT_EQ(h.observation->standings.size(), 1u);
  EXPECT_EQ(h.observation->standings[0].name, "slow");
  EXPECT_FALSE(h.observation->standings[0].gapMs);
  EXPECT_FALSE(h.observation->standings[0].intervalMs);
  EXPECT_EQ(h.observation->standings[0].bestLapMs, 90'000.0);

  // Every car above 1000: stored with an empty list.
  RaceObservation all_far = observation(20);
  all_far.standings = {far};
  record({{}, all_far});
  // The raw text is checked because the reader requires the "standings" member: an empty list must
  // be written out, not left off. Time 20 is newer than 10, so this observation replaces the
  // first.
  EXPECT_NE(stored_observation().find("\"standings\":[]"), std::string::npos)
      << stored_observation();
}

TEST_F(RaceEvents, LimitsAreClampedAtTheStorageLayer) {
  RaceUpdate update;
  // Events e0 to e599 get the times 1000 to 1599, so id number and age run in step.
  for (int i = 0; i < 600; ++i) update.events.push_back(event("e" + std::to_string(i), 1000 + i));
  record(update);
  // A limit of 0 is raised to 1 and gives the newest event. The total still counts the 600 stored
  // rows, not the returned ones.
  const auto zero = history(0);
  ASSERT_EQ(zero.events.size(), 1u);
  EXPECT_EQ(zero.events[0].id, "e599");
  EXPECT_EQ(zero.total_events, 600u);
  // 800 is lowered to 500. The newest 500 of 600 begin at index 100, hence e100 at the front.
  const auto many = history(800);
  ASSERT_EQ(many.events.size(), 500u);
  EXPECT_EQ(many.events.front().id, "e100");  // the newest 500, oldest first
  EXPECT_EQ(many.events.back().id, "e599");
  EXPECT_EQ(many.total_events, 600u);
}

TEST_F(RaceEvents, EqualTimesComeInStorageOrder) {
  // The ids are chosen so that sorting by id would give a, b, later-id-a, the reverse of the order
  // of storing.
  record({{event("later-id-a", 50), event("b", 50)}, std::nullopt});
  record({{event("a", 50)}, std::nullopt});
  record({{event("early", 10)}, std::nullopt});
  const auto all = history();
  ASSERT_EQ(all.events.size(), 4u);
  EXPECT_EQ(all.events[0].id, "early");
  EXPECT_EQ(all.events[1].id, "later-id-a");
  EXPECT_EQ(all.events[2].id, "b");
  EXPECT_EQ(all.events[3].id, "a");
  const auto last = history(1);
  ASSERT_EQ(last.events.size(), 1u);
  EXPECT_EQ(last.events[0].id, "a");  // the later stored of the equal times
}

TEST_F(RaceEvents, AnUnknownSessionHasNoHistory) {
  // Reading an unknown session succeeds with nothing in it, whereas writing to one fails.
  const auto h = history(100, "nobody");
  EXPECT_TRUE(h.events.empty());
  EXPECT_EQ(h.total_events, 0u);
  EXPECT_FALSE(h.observation);
}

TEST_F(RaceEvents, DeletingTheSessionRemovesBoth) {
  record({{event("e1", 1)}, observation(1)});
  // Deleting the session row has to take its events and observation along, as neither table is
  // named here.
  exec(db_, "DELETE FROM sessions WHERE id='s1'");
  EXPECT_EQ(one(db_, "SELECT count(*) FROM session_events"), "0");
  EXPECT_EQ(one(db_, "SELECT count(*) FROM session_observations"), "0");
}

TEST_F(RaceEvents, OneUnreadableStoredTextFailsTheRead) {
  record({{event("e1", 1), event("e2", 2)}, std::nullopt});
  // The appended " {}" leaves a second value after the first, which the JSON reader refuses. Event
  // e2 is still readable, yet no partial history is returned.
  exec(db_, "UPDATE session_events SET data=data||' {}' WHERE event_id='e1'");
  auto h = read_race_history(db_, "s1", 100);
  ASSERT_FALSE(h);
  EXPECT_NE(h.error().message.find(" at line 1 column "), std::string::npos) << h.error().message;

  // With the events gone, the next failure can come only from the observation.
  exec(db_, "DELETE FROM session_events");
  exec(db_, "INSERT INTO session_observations VALUES ('s1', '{\"observedAtMs\":1}')");
  h = read_race_history(db_, "s1", 100);
  ASSERT_FALSE(h);
  EXPECT_NE(h.error().message.find("missing field `standings`"), std::string::npos)
      << h.error().message;
}

TEST_F(RaceEvents, ABusyFileFailsTheWriteAtItsStart) {
  // Another connection holds the write lock: the IMMEDIATE begin waits out the busy timeout
  // and the update is not stored (a text the writer keeps in its journal).
  auto other = raw_open(dir_ / "gt7.db");
  exec(other, "BEGIN IMMEDIATE");
  // A wait of 50 ms keeps the test short while the lock stays held.
  ASSERT_TRUE(db_.set_busy_timeout(50));
  auto s = record_race_events(db_, "s1", {{event("e1", 1)}, std::nullopt});
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message, "database is locked");
  exec(other, "ROLLBACK");
  EXPECT_EQ(one(db_, "SELECT count(*) FROM session_events"), "0");
}
