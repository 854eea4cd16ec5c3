/*
 * Runs the calls that write and read rows of the sessions table against a real database file in a
 * temporary directory. A test brings a row into some state through start_session,
 * ensure_live_session or raw SQL, applies the call under test, and reads the result back as a
 * StoredSession or as the bare text of one column. The raw SQL supplies what the calls used here
 * don't, such as unreadable contexts, fixed start times and laps. The expectations mostly pin down
 * what a later call may overwrite and what it has to leave as the first one stored it.
 */
#include "storage/db/session_rows.h"

#include <gtest/gtest.h>

#include "db_test_support.h"
#include "json/json.h"
#include "storage/db/session_database.h"
#include "support/paths.h"
#include "util/clock.h"

namespace model = varnell_core::model;

using namespace varnell_core::storage::db;
using namespace varnell_test::db;
using varnell_core::context::SessionContext;
using varnell_test::TempDir;
namespace context = varnell_core::context;

namespace {

// GoogleTest builds a new fixture for each test, so rows and ids such as "s1" never carry over
// from one test to the next.
class SessionRows : public ::testing::Test {
 protected:
  SessionRows() : db_(open_database(dir_ / "gt7.db").value()) {}

  // Uses EXPECT because ASSERT can't be used in a function that returns a value. An id without a
  // row fails the test and yields a default StoredSession, so the caller's own comparisons still
  // run and report.
  StoredSession load(const std::string& id) {
    auto s = load_session(db_, id);
    EXPECT_TRUE(s) << s.error().message;
    EXPECT_TRUE(*s) << id;
    return s && *s ? **s : StoredSession{};
  }
  // Both arguments become part of the SQL text, so expr may be any expression over the row and id
  // must not contain a quote.
  std::string column(const std::string& id, const std::string& expr) {
    return one(db_, "SELECT " + expr + " FROM sessions WHERE id='" + id + "'");
  }

  // Must stay above db_: members are built in this order, and the database is opened inside this
  // directory. Destruction runs the other way, so db_ goes first.
  TempDir dir_;
  SessionDatabase db_;
};

SessionContext manual_context() {
  SessionContext c = context::telemetry_context(varnell_core::model::GameId::Acc, 0, "My Car",
                                                "My Track", std::nullopt);
  // The keys stay as telemetry_context made them. The origin alone marks the context as one that a
  // capture must not replace.
  c.contextOrigin = std::string(context::kOriginManual);
  return c;
}

}  // namespace

// A second start of the same id updates the row in place. Car code, car name and track follow the
// second call, while start time, source and context stay with the first.
TEST_F(SessionRows, StartTwiceKeepsTheFirstStartSourceAndCategory) {
  ASSERT_TRUE(start_session(db_, "s1", 24, "First", "ACC", "Spa", "live"));
  const auto first = load("s1");
  ASSERT_TRUE(start_session(db_, "s1", 25, "Ferrari 296 GT3", std::nullopt, "Monza", "imported"));
  const auto s = load("s1");
  EXPECT_EQ(one(db_, "SELECT count(*) FROM sessions"), "1");
  EXPECT_EQ(s.startedMs, first.startedMs);
  EXPECT_EQ(s.source, "live");
  EXPECT_EQ(s.carCode, 25);
  EXPECT_EQ(s.carName, "Ferrari 296 GT3");
  // The second call passed no category, and that does not erase the stored one.
  EXPECT_EQ(s.category, "ACC");
  EXPECT_EQ(s.trackName, "Monza");
  EXPECT_EQ(s.status, "open");
  // The first call set the context from the legacy columns; the second leaves it.
  EXPECT_EQ(s.context.carKey, "acc:car:first");
  // Still Spa although the track name column now says Monza: the context is not derived again once
  // it is set.
  EXPECT_EQ(s.context.trackKey, "acc:track:spa");
  EXPECT_EQ(s.context.contextOrigin, "legacy");
  // Starting a session never fills this column; capture_session_context does.
  EXPECT_EQ(column("s1", "captured_context"), "{}");
}

// The counterpart of the legacy case above: the same kind of call would derive a context for a row
// without one, but here a manual context is already stored.
TEST_F(SessionRows, StartLeavesAContextAlreadySet) {
  ASSERT_TRUE(ensure_live_session(db_, "s1"));
  const auto manual = manual_context();
  ASSERT_TRUE(db_.execute("UPDATE sessions SET context=?2 WHERE id=?1", "s1",
                          context::serialize_session_context(manual)));
  ASSERT_TRUE(start_session(db_, "s1", 0, "Other", "ACC", "Other Track", "live"));
  EXPECT_EQ(load("s1").context, manual);
}

// A capture writes captured_context in both cases. The context in use follows it only when its
// origin is not manual, so what telemetry reported is kept beside the user's choice.
TEST_F(SessionRows, CaptureFollowsTelemetryUnlessTheContextIsManual) {
  const auto captured =
      context::telemetry_context(varnell_core::model::GameId::Gt7, 3610, "Car", "Track", "abc");
  const auto captured_text = context::serialize_session_context(captured);
  ASSERT_TRUE(start_session(db_, "auto", 0, "", std::nullopt, "Unknown Track", "live"));
  ASSERT_TRUE(capture_session_context(db_, "auto", captured));
  EXPECT_EQ(load("auto").context, captured);
  // Compared as text, so the column must hold exactly what serialize_session_context returns.
  EXPECT_EQ(column("auto", "captured_context"), captured_text);

  ASSERT_TRUE(ensure_live_session(db_, "manual"));
  const auto manual = manual_context();
  ASSERT_TRUE(db_.execute("UPDATE sessions SET context=?2 WHERE id=?1", "manual",
                          context::serialize_session_context(manual)));
  ASSERT_TRUE(capture_session_context(db_, "manual", captured));
  EXPECT_EQ(load("manual").context, manual);
  EXPECT_EQ(column("manual", "captured_context"), captured_text);
}

// The returned flag says whether this call inserted the row: true the first time, false when the
// id already exists.
TEST_F(SessionRows, EnsureLiveSessionCreatesAMinimalRowOnce) {
  const auto before = varnell_core::util::now_unix_ms();
  auto created = ensure_live_session(db_, "s1");
  ASSERT_TRUE(created);
  EXPECT_TRUE(*created);
  auto again = ensure_live_session(db_, "s1");
  ASSERT_TRUE(again);
  EXPECT_FALSE(*again);
  const auto s = load("s1");
  EXPECT_GE(s.startedMs, before);
  EXPECT_EQ(s.lastActivityMs, s.startedMs);
  EXPECT_EQ(s.laps, 0);
  EXPECT_FALSE(s.bestLapMs);
  EXPECT_EQ(s.status, "open");
  EXPECT_EQ(s.source, "live");
  EXPECT_EQ(s.trackName, "Unknown Track");
  EXPECT_EQ(s.carName, "");
  EXPECT_FALSE(s.endedMs);
  // Unlike start_session, this call derives no context from the columns.
  EXPECT_EQ(s.context, SessionContext{});
}

TEST_F(SessionRows, CloseEndsNowAndKeepsAStoredSizeItCannotMeasure) {
  ASSERT_TRUE(start_session(db_, "plain", 0, "", std::nullopt, "T", "live"));
  // This row has a size but no recording path, so the close has nothing to measure and must leave
  // the 77 alone.
  ASSERT_TRUE(db_.execute("UPDATE sessions SET recording_bytes=77 WHERE id='plain'"));
  // The close reads the clock itself, so its end time can only be bracketed between two readings
  // taken around it.
  const auto before = varnell_core::util::now_unix_ms();
  ASSERT_TRUE(close_session(db_, "plain"));
  const auto after = varnell_core::util::now_unix_ms();
  auto s = load("plain");
  EXPECT_EQ(s.status, "closed");
  ASSERT_TRUE(s.endedMs);
  EXPECT_GE(*s.endedMs, before);
  EXPECT_LE(*s.endedMs, after);
  EXPECT_EQ(s.lastActivityMs, s.endedMs);
  EXPECT_EQ(s.recordingBytes, 77);

  // A recording present: its size when set, then its current size at the close.
  const auto rec = dir_ / "r.gt7rec";
  // The file grows from 10 to 25 to 40 bytes, so each stored size shows which call measured it
  // last.
  varnell_test::write_file(rec, std::string(10, 'x'));
  ASSERT_TRUE(start_session(db_, "rec", 0, "", std::nullopt, "T", "live"));
  ASSERT_TRUE(set_session_recording(db_, "rec", rec));
  EXPECT_EQ(load("rec").recordingBytes, 10);
  EXPECT_EQ(load("rec").recordingPath, rec.string());
  varnell_test::write_file(rec, std::string(25, 'x'));
  ASSERT_TRUE(set_recording_bytes(db_, "rec"));
  EXPECT_EQ(load("rec").recordingBytes, 25);
  varnell_test::write_file(rec, std::string(40, 'x'));
  ASSERT_TRUE(close_session(db_, "rec"));
  EXPECT_EQ(load("rec").recordingBytes, 40);

  // The file gone: set_recording_bytes writes nothing, set_session_recording stores NULL.
  std::filesystem::remove(rec);
  ASSERT_TRUE(set_recording_bytes(db_, "rec"));
  // The 40 measured at the close survives, and the missing file is not reported as an error.
  EXPECT_EQ(load("rec").recordingBytes, 40);
  ASSERT_TRUE(set_session_recording(db_, "rec", rec));
  EXPECT_FALSE(load("rec").recordingBytes);
}

// An update that matches no row is a success, and none of these calls creates the row it can't
// find.
TEST_F(SessionRows, UpdatesOfAnUnknownIdSucceedAndChangeNothing) {
  EXPECT_TRUE(set_session_track_name(db_, "nobody", "T"));
  EXPECT_TRUE(close_session(db_, "nobody"));
  EXPECT_TRUE(capture_session_context(db_, "nobody", SessionContext{}));
  EXPECT_TRUE(set_recording_bytes(db_, "nobody"));
  EXPECT_EQ(one(db_, "SELECT count(*) FROM sessions"), "0");
  auto missing = load_session(db_, "nobody");
  // Two levels: the read itself succeeded, and the optional inside it is empty because no row has
  // this id.
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);
}

TEST_F(SessionRows, LapCountAndBestValidLap) {
  ASSERT_TRUE(ensure_live_session(db_, "none-valid"));
  ASSERT_TRUE(ensure_live_session(db_, "mixed"));
  // Invalid laps count towards the number of laps but not towards the best. In 'mixed' the invalid
  // 70000 is the fastest, so the best is the lower of 91000.25 and 90500.
  ASSERT_TRUE(db_.execute_batch(
      "INSERT INTO stored_laps (session_id, lap_id, lap, time_ms, valid, data) VALUES "
      "('none-valid','a',1,90000.5,0,'{}'), ('none-valid','b',2,80000,0,'{}'),"
      "('mixed','a',1,70000,0,'{}'), ('mixed','b',2,91000.25,1,'{}'), "
      "('mixed','c',3,90500,1,'{}')"));
  const auto none = load("none-valid");
  EXPECT_EQ(none.laps, 2);
  EXPECT_FALSE(none.bestLapMs);
  // The key stays in the JSON with a null value when no valid lap exists.
  EXPECT_TRUE(session_metadata_value(none)["bestLapMs"].is_null());
  const auto mixed = load("mixed");
  EXPECT_EQ(mixed.laps, 3);
  EXPECT_EQ(mixed.bestLapMs, 90500.0);
}

TEST_F(SessionRows, ListIsNewestFirstThenIdDescending) {
  // Three rows share the start 100 and go in as a, c, b, so neither insertion order nor ascending
  // ids could give the expected c, b, a.
  ASSERT_TRUE(db_.execute_batch(
      "INSERT INTO sessions (id, started_ms) VALUES ('a', 100), ('c', 100), ('b', 100), "
      "('old', 50), ('new', 200)"));
  auto list = list_session_rows(db_);
  ASSERT_TRUE(list);
  std::vector<std::string> ids;
  for (const auto& s : *list) ids.push_back(s.id);
  EXPECT_EQ(ids, (std::vector<std::string>{"new", "c", "b", "a", "old"}));
}

TEST_F(SessionRows, UnreadableRowsFailTheReadWithTheirColumn) {
  ASSERT_TRUE(db_.execute_batch("INSERT INTO sessions (id, started_ms) VALUES ('ok', 1)"));
  // Well-formed JSON with a unit the context reader does not accept, so the failure comes from the
  // conversion and not from SQLite.
  ASSERT_TRUE(db_.execute("INSERT INTO sessions (id, started_ms, context) VALUES ('bad', 2, ?1)",
                          std::string(R"({"fuelUnit":"gallons"})")));
  // 4294967296 is 2^32, which SQLite stores as a 64-bit integer but which is one more than 32 bits
  // can hold.
  ASSERT_TRUE(db_.execute_batch(
      "INSERT INTO sessions (id, started_ms, car_code) VALUES ('wide', 3, 4294967296)"));
  auto bad = load_session(db_, "bad");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, DbError::Kind::Conversion);
  // rfind from position 0 is a prefix test; the rest of the message is left open. The index is a
  // column's position in the row read, so moving columns in that query changes this text and the
  // one for 'wide'.
  EXPECT_EQ(bad.error().message.rfind("Conversion error from type Text at index: 14, ", 0), 0u)
      << bad.error().message;
  auto wide = load_session(db_, "wide");
  ASSERT_FALSE(wide);
  EXPECT_EQ(wide.error().message, "Integer 4294967296 out of range at index 3");
  // One unreadable row fails the whole list instead of being left out, though 'ok' can still be
  // loaded by its id.
  EXPECT_FALSE(list_session_rows(db_));
  EXPECT_TRUE(load_session(db_, "ok"));
}

// The context's fields, such as carKey and gameId, stand beside the session's own instead of in a
// nested object.
TEST_F(SessionRows, MetadataValueIsFlatWithSortedKeys) {
  ASSERT_TRUE(start_session(db_, "s1", 7, "Car \"7\"", "ACC", "Spa", "live"));
  const auto v = session_metadata_value(load("s1"));
  // Collected in iteration order, so the comparison checks the order of the keys as well as the
  // set.
  std::vector<std::string> keys;
  for (const auto& [k, _] : v.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"bestLapMs",
                                            "carCode",
                                            "carKey",
                                            "carName",
                                            "category",
                                            "contextOrigin",
                                            "driver",
                                            "endedMs",
                                            "excludedFromStats",
                                            "favorite",
                                            "fuelUnit",
                                            "gameId",
                                            "id",
                                            "laps",
                                            "lastActivityMs",
                                            "notes",
                                            "recordingBytes",
                                            "recordingPath",
                                            "sessionType",
                                            "source",
                                            "startedMs",
                                            "status",
                                            "title",
                                            "trackKey",
                                            "trackName",
                                            "vehicleClassKey",
                                            "vehicleClassName"}));
  EXPECT_EQ(v["gameId"], "acc");
  // The name is lower-cased for the key, and its quotes are kept.
  EXPECT_EQ(v["carKey"], "acc:car:car \"7\"");
  EXPECT_EQ(v["sessionType"], "unknown");
  EXPECT_EQ(v["fuelUnit"], "L");
  // Absent values are present as null, so a reader finds the same keys for every session.
  EXPECT_TRUE(v["vehicleClassKey"].is_null());
  EXPECT_TRUE(v["endedMs"].is_null());
  EXPECT_EQ(v["carCode"], 7);
  EXPECT_EQ(v["laps"], 0);
  EXPECT_EQ(v["favorite"], false);
}

// The writer's start marks what the previous run left open.
TEST_F(SessionRows, WriterStartMarksOpenLiveSessionsInterrupted) {
  // Only 'active' and 'quiet' are both live and open. The end time is the last activity, 180 for
  // 'active'; 'quiet' has none and falls back to its start, 200.
  ASSERT_TRUE(db_.execute_batch(R"sql(
    INSERT INTO sessions (id, started_ms, last_activity_ms, source, status) VALUES
      ('active', 100, 180, 'live', 'open'),
      ('quiet', 200, NULL, 'live', 'open'),
      ('imported', 300, 350, 'imported', 'open');
    INSERT INTO sessions (id, started_ms, ended_ms, last_activity_ms, status) VALUES
      ('done', 400, 450, 450, 'closed');
  )sql"));
  auto marked = mark_interrupted_sessions(db_);
  ASSERT_TRUE(marked);
  EXPECT_EQ(*marked, 2);
  EXPECT_EQ(rows(db_, "SELECT id, status, ended_ms FROM sessions ORDER BY started_ms"),
            (std::vector<std::string>{"active|interrupted|180", "quiet|interrupted|200",
                                      "imported|open|NULL", "done|closed|450"}));
  // A second start finds nothing left open; interrupted never goes back to open.
  EXPECT_EQ(*mark_interrupted_sessions(db_), 0);
  // The start succeeds on the existing row but does not reopen it.
  ASSERT_TRUE(start_session(db_, "active", 1, "Car", std::nullopt, "T", "live"));
  EXPECT_EQ(load("active").status, "interrupted");
}
