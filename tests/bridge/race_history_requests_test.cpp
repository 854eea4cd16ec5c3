/*
 * Tests the session_race_history request from its parameters to the JSON text it answers. Events
 * and an optional observation are first written by store_race_update into a database in a
 * temporary directory, and race_history_call then reads them back through bridge_call. The tests
 * fix the order of failures: session id, then limit, then opening the database, then reading the
 * stored rows. They also fix the default of the newest 100 events and the exact shape of the
 * answer.
 */
#include "bridge/race_history_requests.h"

#include <gtest/gtest.h>

#include <string>

#include "bridge/bridge.h"
#include "storage/db/session_database.h"
#include "storage/db/session_rows.h"
#include "storage/race/race_events.h"
#include "support/paths.h"

namespace varnell_core::bridge {
namespace {

using Kind = BridgeOutcome::Kind;
using session::records::RaceObservation;
using session::records::RaceUpdate;
using session::records::SessionEvent;
using session::records::SessionEventKind;
using varnell_test::TempDir;
namespace db = storage::db;
namespace race = storage::race;

// The parameters must be valid JSON here, since value() is taken without a check; wrong types and
// ranges are left for the request to refuse.
BridgeOutcome race_history_call(const std::string& params, const std::filesystem::path& dir) {
  return bridge_call("session_race_history", json::parse(params).value(), dir, CommandSink{});
}

// Sets only the three fields each event here needs. The others keep their defaults, which the full
// answer below shows as null or false.
SessionEvent event(std::string id, std::int64_t at_ms, SessionEventKind kind) {
  SessionEvent e;
  e.id = std::move(id);
  e.atMs = at_ms;
  e.kind = kind;
  return e;
}

// Returns void because the ASSERT macros leave a function with a plain return. A failure therefore
// ends only this helper, and the calling test goes on. The database handle is local, so it is gone
// before the test sends its request.
void store_race_update(const std::filesystem::path& dir, const RaceUpdate& update) {
  auto database = db::open_database_in(dir);
  ASSERT_TRUE(database) << database.error().message;
  // Makes sure session "s1" exists before events are recorded under it.
  ASSERT_TRUE(db::ensure_live_session(*database, "s1"));
  auto s = race::record_race_events(*database, "s1", update);
  ASSERT_TRUE(s) << s.error().message;
}

TEST(SessionRaceHistoryRequest, RefusesBadParametersInOrder) {
  TempDir dir;
  struct Case {
    const char* params;
    const char* error;
    const char* why;
  };
  // The limit is checked by type as well as by range: 5.0 and "5" are refused like 0 and 501, and
  // an explicit null is not the same as leaving the limit out. 18446744073709551616 is 2^64, one
  // more than the largest unsigned 64-bit value, and still gives the ordinary message.
  const Case cases[] = {
      {R"({})", "missing sessionId", "no session id"},
      {R"({"sessionId":"  \t"})", "missing sessionId", "a blank session id"},
      {R"({"sessionId":5})", "missing sessionId", "a number as session id"},
      {R"({"sessionId":" ","limit":0})", "missing sessionId", "the session id is read first"},
      {R"({"sessionId":"s1","limit":0})", "limit must be an integer between 1 and 500", "0"},
      {R"({"sessionId":"s1","limit":501})", "limit must be an integer between 1 and 500", "501"},
      {R"({"sessionId":"s1","limit":-1})", "limit must be an integer between 1 and 500", "-1"},
      {R"({"sessionId":"s1","limit":2.5})", "limit must be an integer between 1 and 500", "2.5"},
      {R"({"sessionId":"s1","limit":5.0})", "limit must be an integer between 1 and 500", "5.0"},
      {R"({"sessionId":"s1","limit":"5"})", "limit must be an integer between 1 and 500", "text"},
      {R"({"sessionId":"s1","limit":null})", "limit must be an integer between 1 and 500", "null"},
      {R"({"sessionId":"s1","limit":18446744073709551616})",
       "limit must be an integer between 1 and 500", "beyond 64 bits"},
  };
  for (const Case& c : cases) {
    const auto out = race_history_call(c.params, dir.path());
    ASSERT_EQ(out.kind, Kind::Error) << c.why;
    EXPECT_EQ(out.error, c.error) << c.why;
  }
  // Parameters fail before the database is opened: no file was made.
  EXPECT_FALSE(std::filesystem::exists(dir / "gt7.db"));
  // Both ends of the range are allowed. These calls have to follow the check for gt7.db, because
  // valid parameters go on to the database.
  for (const char* ok : {R"({"sessionId":"s1","limit":1})", R"({"sessionId":"s1","limit":500})"})
    EXPECT_EQ(race_history_call(ok, dir.path()).kind, Kind::Value) << ok;
}

TEST(SessionRaceHistoryRequest, TheOpenErrorComesAfterTheParameters) {
  TempDir dir;
  // A regular file in place of the data directory makes opening fail. With a bad limit the limit's
  // message still wins; with good parameters the open error comes through.
  varnell_test::write_file(dir / "file", "x");
  const auto not_a_dir = dir / "file";
  EXPECT_EQ(race_history_call(R"({"sessionId":"s1","limit":0})", not_a_dir).error,
            "limit must be an integer between 1 and 500");
  const auto open = race_history_call(R"({"sessionId":"s1"})", not_a_dir);
  ASSERT_EQ(open.kind, Kind::Error);
  // The text is left open, as only the presence of a message matters here.
  EXPECT_FALSE(open.error.empty());
}

TEST(SessionRaceHistoryRequest, AnUnknownSessionAnswersNothing) {
  TempDir dir;
  const auto out = race_history_call(R"({"sessionId":"nobody"})", dir.path());
  ASSERT_EQ(out.kind, Kind::Value) << out.error;
  // An unknown session is no error: the answer keeps its three keys, with null for the absent
  // observation.
  EXPECT_EQ(json::dump(out.value), R"({"events":[],"observation":null,"totalEvents":0})");
}

// Compares the whole text, so key order, nulls and number formats all count. Keys come out
// alphabetically, and most unset values appear as null, but lapFraction and x are left out of a
// standing that has none.
TEST(SessionRaceHistoryRequest, AnswersAValueTreeInKeyOrder) {
  TempDir dir;
  SessionEvent exit = event("e2", 2000, SessionEventKind::PitExit);
  exit.lap = 3;
  exit.position = 2;
  exit.durationMs = 2000.0;
  exit.complete = true;
  RaceObservation o;
  o.observedAtMs = 1500;
  o.position = 2;
  o.pitSignalAvailable = true;
  o.provenance = "normalizedTelemetry";
  model::CarStanding with_place;
  with_place.position = 1;
  with_place.name = "A";
  // A gap of zero must stay 0.0 in the answer, distinct from the null of the second standing,
  // where no gap is set.
  with_place.gapMs = 0.0;
  // Held as a float, yet expected as 0.1 and not as the longer digits that widening it to double
  // would show; x below is a float as well.
  with_place.lapFraction = 0.1f;
  with_place.x = -1347.3f;
  model::CarStanding bare;
  bare.position = 2;
  bare.name = "Me";
  bare.player = true;
  o.standings = {with_place, bare};
  store_race_update(dir.path(), {{event("e1", 1000, SessionEventKind::SessionStarted), exit}, o});

  const auto out = race_history_call(R"({"sessionId":"s1"})", dir.path());
  ASSERT_EQ(out.kind, Kind::Value) << out.error;
  EXPECT_EQ(json::dump(out.value),
            R"({"events":[)"
            R"({"atMs":1000,"complete":false,"durationMs":null,"id":"e1","kind":"sessionStarted",)"
            R"("lap":null,"lapId":null,"position":null,"stationaryMs":null},)"
            R"({"atMs":2000,"complete":true,"durationMs":2000.0,"id":"e2","kind":"pitExit",)"
            R"("lap":3,"lapId":null,"position":2,"stationaryMs":null}],)"
            R"("observation":{"isFinal":false,"observedAtMs":1500,"pitSignalAvailable":true,)"
            R"("position":2,"provenance":"normalizedTelemetry","standings":[)"
            R"({"bestLapMs":null,"class":null,"classPosition":null,"gapMs":0.0,"inPit":false,)"
            R"("intervalMs":null,"lapFraction":0.1,"laps":null,"lapsDown":null,"lastLapMs":null,)"
            R"("name":"A","number":null,"out":false,"pitStops":null,"player":false,"position":1,)"
            R"("team":null,"tyre":null,"tyreAgeLaps":null,"x":-1347.3},)"
            R"({"bestLapMs":null,"class":null,"classPosition":null,"gapMs":null,"inPit":false,)"
            R"("intervalMs":null,"laps":null,"lapsDown":null,"lastLapMs":null,"name":"Me",)"
            R"("number":null,"out":false,"pitStops":null,"player":true,"position":2,"team":null,)"
            R"("tyre":null,"tyreAgeLaps":null}]},"totalEvents":2})");
}

TEST(SessionRaceHistoryRequest, DefaultsToTheNewest100) {
  TempDir dir;
  RaceUpdate many;
  // Events e0 to e149 get rising times from 1000 to 1149 ms. The newest 100 therefore begin at 150
  // - 100 = e50, and the newest five at e145; both lists still run from oldest to newest.
  for (int i = 0; i < 150; ++i)
    many.events.push_back(event("e" + std::to_string(i), 1000 + i, SessionEventKind::LapCompleted));
  store_race_update(dir.path(), many);
  const auto out = race_history_call(R"({"sessionId":"s1"})", dir.path());
  ASSERT_EQ(out.kind, Kind::Value) << out.error;
  ASSERT_EQ(out.value["events"].size(), 100u);
  EXPECT_EQ(out.value["events"][0]["id"], "e50");
  EXPECT_EQ(out.value["events"][99]["id"], "e149");
  // Counts what is stored, not what is returned, so it stays 150 beside 100 events.
  EXPECT_EQ(out.value["totalEvents"], 150);
  const auto five = race_history_call(R"({"sessionId":"s1","limit":5})", dir.path());
  ASSERT_EQ(five.value["events"].size(), 5u);
  EXPECT_EQ(five.value["events"][0]["id"], "e145");
}

TEST(SessionRaceHistoryRequest, AnUnreadableStoredEventFailsTheRequest) {
  TempDir dir;
  store_race_update(dir.path(), {{event("e1", 1, SessionEventKind::SessionStarted)}, std::nullopt});
  {
    // The inner block closes this handle before the request opens the database itself.
    auto database = db::open_database_in(dir.path());
    // Without a WHERE clause this rewrites every stored event, here just one. The new text is
    // valid JSON but lacks atMs.
    ASSERT_TRUE(database->execute("UPDATE session_events SET data='{\"id\":\"e1\"}'"));
  }
  const auto out = race_history_call(R"({"sessionId":"s1"})", dir.path());
  ASSERT_EQ(out.kind, Kind::Error);
  // The position refers to the stored text: {"id":"e1"} is 11 characters long, and the missing
  // field is noticed at its closing brace. One bad event fails the whole request instead of being
  // skipped.
  EXPECT_EQ(out.error, "missing field `atMs` at line 1 column 11");
}

}  // namespace
}  // namespace varnell_core::bridge
