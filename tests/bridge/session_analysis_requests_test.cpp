/*
 * Checks the two requests that analyse stored sessions: the stints of one session, and the
 * progress over the sessions of one game, car and track. Three laps with round times are written
 * straight into the database so that averages can be worked out by hand, and parameters are sent
 * as JSON text so that object and array forms can be compared. The two requests differ in order:
 * stints opens the database before reading its parameters, progress reads them first.
 */
#include "bridge/session_analysis_requests.h"

#include <gtest/gtest.h>

#include <string>

#include "bridge/bridge.h"
#include "bridge/bridge_calls.h"
#include "session/records/lap_summary.h"
#include "storage/db/session_database.h"
#include "support/lap_rows.h"
#include "support/paths.h"

namespace varnell_core::bridge {
namespace {

using Kind = BridgeOutcome::Kind;
using varnell_test::TempDir;
using varnell_test::rows::context_text;
using varnell_test::rows::insert_lap;
using varnell_test::rows::insert_session;

using varnell_test::call_text_in;

// Session "S" of gt7 car "c" at track "t" with three clean laps of 100, 101 and 102 s.
void fill_three_laps(const std::filesystem::path& dir) {
  auto db = storage::db::open_database_in(dir);
  ASSERT_TRUE(db) << db.error().message;
  insert_session(*db, {.id = "S", .started_ms = 5, .context = context_text("gt7", "c", "t")});
  // Lap ids and numbers run together from 1, giving L1 to L3. The time is written both to the row
  // and to the serialized summary, so the two agree whichever a request reads.
  int n = 0;
  for (double t : {100'000.0, 101'000.0, 102'000.0}) {
    session::records::LapSummary s;
    s.lapId = "L" + std::to_string(++n);
    s.number = n;
    s.timeMs = t;
    s.valid = true;
    insert_lap(*db, "S", s.lapId, n, t, true, session::records::serialize_lap_summary(s));
  }
}

TEST(SessionStintsRequest, AnswersTheStints) {
  TempDir dir;
  fill_three_laps(dir.path());
  const auto out = call_text_in("session_stints", R"({"sessionId":"S"})", dir.path());
  ASSERT_EQ(out.kind, Kind::Value) << out.error;
  // The session context names no fuel unit, and the answer gives null for it.
  EXPECT_EQ(out.value["fuelUnit"], nullptr);
  EXPECT_EQ(out.value["stints"].size(), 1u);
  // (100000 + 101000 + 102000) / 3 = 101000.
  EXPECT_EQ(out.value["stints"][0]["averageMs"], 101'000.0);
  // The summaries leave inPit unset, and the answer keeps that as null, distinct from false.
  EXPECT_EQ(out.value["stints"][0]["laps"][2]["inPit"], nullptr);
}

// A sessionId that is a number, a missing one and an array in place of the object all end like an
// unknown id: the lookup finds no row.
TEST(SessionStintsRequest, AMissingOrUnknownSessionHasNoRows) {
  TempDir dir;
  fill_three_laps(dir.path());
  for (const char* params : {R"({"sessionId":"nobody"})", R"({"sessionId":5})", "{}", "[]"}) {
    const auto out = call_text_in("session_stints", params, dir.path());
    ASSERT_EQ(out.kind, Kind::Error) << params;
    EXPECT_EQ(out.error, "Query returned no rows") << params;
  }
}

// The data directory is a regular file, so opening fails. Any error other than the one for an
// absent session shows that the open came first.
TEST(SessionStintsRequest, OpensTheDatabaseBeforeReadingTheSession) {
  TempDir dir;
  varnell_test::write_file(dir / "file", "x");
  const auto out = call_text_in("session_stints", "{}", dir / "file");
  ASSERT_EQ(out.kind, Kind::Error);
  EXPECT_NE(out.error, "Query returned no rows");
}

TEST(SessionProgressRequest, AnswersTheSessions) {
  TempDir dir;
  fill_three_laps(dir.path());
  // The query may be an object, where the unknown key x is ignored, or an array with the values by
  // position. Both must give the same text.
  for (const char* params :
       {R"({"gameId":"gt7","carKey":"c","trackKey":"t","x":[1]})", R"(["gt7","c","t",null,5])"}) {
    const auto out = call_text_in("session_progress", params, dir.path());
    ASSERT_EQ(out.kind, Kind::Value) << out.error;
    // consistencyMs is the population standard deviation: the deviations are -1000, 0 and 1000,
    // and the root of 2000000 / 3 is about 816.4966.
    EXPECT_EQ(json::dump(out.value),
              R"({"sessions":[{"averageMs":101000.0,"bestLapMs":100000.0,)"
              R"("consistencyMs":816.496580927726,"eligibleLaps":3,"estimatedLaps":0,)"
              R"("invalidLaps":0,"sessionId":"S","startedMs":5,"title":"","totalLaps":3,)"
              R"("validPercent":100.0}]})")
        << params;
  }
  // With 6 in the fourth place the session, started at 5, drops out; null there kept it. No match
  // is an empty list, not an error.
  const auto later = call_text_in("session_progress", R"(["gt7","c","t",6,null])", dir.path());
  ASSERT_EQ(later.kind, Kind::Value) << later.error;
  EXPECT_EQ(json::dump(later.value), R"({"sessions":[]})");
}

TEST(SessionProgressRequest, ReadsTheQueryBeforeOpeningTheDatabase) {
  TempDir dir;
  const auto missing =
      call_text_in("session_progress", R"({"gameId":"gt7","carKey":"c"})", dir.path());
  ASSERT_EQ(missing.kind, Kind::Error);
  EXPECT_EQ(missing.error, "missing field `trackKey`");
  // The refused query must not leave a newly created database file behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "gt7.db"));
  // Empty keys are present and are strings, so reading accepts them; they are refused afterwards
  // with another text.
  for (const char* params : {R"({"gameId":"gt7","carKey":"","trackKey":"t"})",
                             R"({"gameId":"gt7","carKey":"c","trackKey":""})"}) {
    const auto empty = call_text_in("session_progress", params, dir.path());
    ASSERT_EQ(empty.kind, Kind::Error) << params;
    EXPECT_EQ(empty.error, "Query is not read-only") << params;
  }
}

}  // namespace
}  // namespace varnell_core::bridge
