/*
 * Checks the progress figures per session for one car and track, computed from laps in a real
 * SQLite database, and the reader that builds the query from JSON. The helpers insert sessions and
 * laps with just the summary flags that matter, `spa` gives the query for them, and
 * `query_session_progress` returns one entry per listed session in order of start time. Which laps
 * are eligible decides the pace figures, while the counts take in the others as well. Reader and
 * query divide the checks: the reader refuses wrong types and missing fields, the query refuses
 * empty keys.
 */
#include "storage/progress/session_progress.h"

#include <gtest/gtest.h>

#include <string>

#include "json/json.h"
#include "storage/db/session_database.h"
#include "storage/progress/progress_query.h"
#include "support/lap_rows.h"
#include "support/paths.h"

namespace varnell_core::storage::progress {
namespace {

using varnell_test::TempDir;
using varnell_test::rows::context_text;
using varnell_test::rows::insert_lap;
using varnell_test::rows::insert_session;
using varnell_test::rows::open_db;
using varnell_test::rows::SessionRow;

const std::string kContext = context_text("gt7", "gt7:car:24", "gt7:track:spa");

// A summary text with the flags progress reads; the rest of a summary is not needed here.
std::string lap_data(bool estimated, const char* invalid_reason = nullptr) {
  // The object is put together by hand and the reason is inserted without escaping, so pass plain
  // words with no quotes or backslashes. Without a reason the field is left out entirely.
  std::string text = std::string(R"({"estimated":)") + (estimated ? "true" : "false");
  if (invalid_reason) text += std::string(R"(,"invalidReason":")") + invalid_reason + "\"";
  return text + "}";
}

// Inserts laps that count as eligible if their time is positive: valid, not estimated and without
// a reason. Numbers start at 1 in each session, and the session id goes into the lap id, which
// keeps the ids of different sessions apart.
void clean_laps(db::Connection& db, const std::string& session,
                std::initializer_list<double> times) {
  int n = 0;
  for (double t : times) {
    ++n;
    insert_lap(db, session, session + "-" + std::to_string(n), n, t, true, lap_data(false));
  }
}

// Leaves `gameId` at its default, which has to match the "gt7" of `kContext`; the tests would find
// no sessions otherwise. Without `fromMs` and `toMs` the start time isn't restricted.
ProgressQuery spa() {
  ProgressQuery q;
  q.carKey = "gt7:car:24";
  q.trackKey = "gt7:track:spa";
  return q;
}

// The best lap needs one eligible lap, the average two and the consistency three. Below that a
// figure is absent, not 0, which would read as a perfect value for consistency.
TEST(SessionProgress, PaceFiguresNeedOneTwoAndThreeEligibleLaps) {
  TempDir dir;
  auto db = open_db(dir.path());
  insert_session(db, {.id = "one", .started_ms = 1, .context = kContext, .title = "One"});
  insert_session(db, {.id = "two", .started_ms = 2, .context = kContext});
  insert_session(db, {.id = "three", .started_ms = 3, .context = kContext});
  clean_laps(db, "one", {100'000});
  clean_laps(db, "two", {100'000, 101'000});
  clean_laps(db, "three", {100'000, 101'000, 102'000});

  auto progress = query_session_progress(db, spa());
  ASSERT_TRUE(progress) << progress.error().message;
  ASSERT_EQ(progress->size(), 3u);
  const SessionProgress& one = (*progress)[0];
  EXPECT_EQ(one.sessionId, "one");
  EXPECT_EQ(one.title, "One");
  EXPECT_EQ(one.bestLapMs, 100'000);
  EXPECT_EQ(one.averageMs, std::nullopt);
  EXPECT_EQ(one.consistencyMs, std::nullopt);
  // (100,000 + 101,000) / 2 = 100,500 ms. Two laps are still one short of a consistency figure.
  EXPECT_EQ((*progress)[1].averageMs, 100'500);
  EXPECT_EQ((*progress)[1].consistencyMs, std::nullopt);
  // The consistency is the standard deviation with division by the number of laps: the deviations
  // from 101,000 are -1,000, 0 and 1,000, and the root of 2,000,000 / 3 is 816.4966. Dividing by
  // one less would give 1,000. Comparing the full text also fixes the field names and how whole
  // numbers are written.
  EXPECT_EQ(json::dump(session_progress_value(*progress)["sessions"][2]),
            R"({"averageMs":101000.0,"bestLapMs":100000.0,"consistencyMs":816.496580927726,)"
            R"("eligibleLaps":3,"estimatedLaps":0,"invalidLaps":0,"sessionId":"three",)"
            R"("startedMs":3,"title":"","totalLaps":3,"validPercent":100.0})");
  // An absent figure stays in the object as null, so a reader of the JSON finds the same fields
  // for sessions with few laps.
  EXPECT_EQ(json::dump(session_progress_value(*progress)["sessions"][0]["averageMs"]), "null");
}

TEST(SessionProgress, CountsLapsThatAreNotEligible) {
  TempDir dir;
  auto db = open_db(dir.path());
  insert_session(db, {.id = "s", .context = kContext});
  struct Lap {
    double time;
    bool valid;
    std::string data;
    const char* why;
  };
  // The single eligible lap is the slowest of those with a real time, and each other lap has a
  // smaller number. If one of them were taken as eligible by mistake, `bestLapMs` would change
  // along with the count.
  const Lap laps[] = {
      {100'000, true, lap_data(false), "eligible"},
      {99'000, true, "{}", "no estimated flag: counted as estimated"},
      {98'000, true, lap_data(true), "estimated"},
      {97'000, true, lap_data(false, "cut"), "valid with a reason: neither eligible nor invalid"},
      {96'000, false, lap_data(false), "invalid"},
      {0, true, lap_data(false), "no time"},
      {-5, true, lap_data(false), "negative time"},
  };
  int n = 0;
  for (const Lap& lap : laps) {
    ++n;
    insert_lap(db, "s", std::to_string(n), n, lap.time, lap.valid, lap.data);
  }
  auto progress = query_session_progress(db, spa());
  ASSERT_TRUE(progress) << progress.error().message;
  ASSERT_EQ(progress->size(), 1u);
  const SessionProgress& p = (*progress)[0];
  // The counts needn't add up to the total: 1 eligible, 2 estimated and 1 invalid leave three of
  // the seven laps, the valid one with a reason and the two without a usable time, which appear
  // only in `totalLaps`.
  EXPECT_EQ(p.totalLaps, 7u);
  EXPECT_EQ(p.eligibleLaps, 1u);
  EXPECT_EQ(p.estimatedLaps, 2u);
  EXPECT_EQ(p.invalidLaps, 1u);
  EXPECT_EQ(p.bestLapMs, 100'000);
  ASSERT_TRUE(p.validPercent);
  // Six of seven laps are not invalid, which gives about 85.7 %. The share follows the valid flag
  // and not eligibility, so estimated laps and those without a time count as valid here.
  EXPECT_DOUBLE_EQ(*p.validPercent, 600.0 / 7);
}

TEST(SessionProgress, TakesOnlyOwnCountedSessionsOfTheContextInTheRange) {
  TempDir dir;
  auto db = open_db(dir.path());
  struct Case {
    SessionRow row;
    bool listed;
  };
  // The rows that must be dropped for their source, driver, exclusion, car or game all start
  // between 21 and 25, inside the range used below, and differ from "own" in one such property.
  // Each filter is thus tested by itself. "tie-b" goes in before "tie-a", so the insertion order
  // can't produce the expected result by chance.
  const Case cases[] = {
      {{.id = "own", .started_ms = 20, .context = kContext}, true},
      {{.id = "tie-b", .started_ms = 30, .context = kContext}, true},
      {{.id = "tie-a", .started_ms = 30, .context = kContext}, true},
      {{.id = "imported", .started_ms = 21, .context = kContext, .source = "imported"}, false},
      {{.id = "other driver", .started_ms = 22, .context = kContext, .driver = "Ann"}, false},
      {{.id = "excluded", .started_ms = 23, .context = kContext, .excluded_from_stats = true},
       false},
      {{.id = "other car",
        .started_ms = 24,
        .context = context_text("gt7", "gt7:car:25", "gt7:track:spa")},
       false},
      {{.id = "other game",
        .started_ms = 25,
        .context = context_text("acc", "gt7:car:24", "gt7:track:spa")},
       false},
      {{.id = "too early", .started_ms = 9, .context = kContext}, false},
      {{.id = "too late", .started_ms = 41, .context = kContext}, false},
  };
  for (const Case& c : cases) {
    insert_session(db, c.row);
    clean_laps(db, c.row.id, {100'000});
  }
  // Matches the context and the range but has no laps, and is missing from the expected ids: a
  // session without laps is left out instead of being listed with zeros.
  insert_session(db, {.id = "no laps", .started_ms = 26, .context = kContext});

  ProgressQuery q = spa();
  // The bounds lie one past "too early" at 9 and one before "too late" at 41.
  q.fromMs = 10;
  q.toMs = 40;
  auto progress = query_session_progress(db, q);
  ASSERT_TRUE(progress) << progress.error().message;
  std::vector<std::string> ids;
  for (const auto& p : *progress) ids.push_back(p.sessionId);
  // Sorted by start time, then by session id for the two that start at 30. Without the second key
  // their order would be up to the database.
  EXPECT_EQ(ids, (std::vector<std::string>{"own", "tie-a", "tie-b"}));

  // A range of a single instant. It finds the two sessions that start at exactly 30, which takes
  // both bounds being inclusive.
  q.fromMs = 30;
  q.toMs = 30;
  progress = query_session_progress(db, q);
  ASSERT_TRUE(progress);
  EXPECT_EQ(progress->size(), 2u) << "both bounds are inclusive";
  q.fromMs.reset();
  q.toMs.reset();
  progress = query_session_progress(db, q);
  ASSERT_TRUE(progress);
  // The three from the first query plus "too early" and "too late". The rows dropped for other
  // reasons stay out, so their absence above wasn't due to the range.
  EXPECT_EQ(progress->size(), 5u) << "without bounds";
}

TEST(SessionProgress, RefusesAnEmptyCarOrTrackKey) {
  TempDir dir;
  auto db = open_db(dir.path());
  for (const auto& [car, track] : {std::pair{"", "t"}, std::pair{"c", ""}}) {
    ProgressQuery q;
    q.carKey = car;
    q.trackKey = track;
    auto progress = query_session_progress(db, q);
    ASSERT_FALSE(progress);
    // This is the text that reaches a caller for an empty key. It doesn't mention the key, so
    // whoever meets it should look at `carKey` and `trackKey` first.
    EXPECT_EQ(db::sql_error_text(progress.error()), "Query is not read-only");
  }
}

TEST(ParseProgressQuery, ReadsObjectsAndTheFiveValueArray) {
  // An unknown field such as "other" is ignored here. A negative bound is an ordinary value, and
  // null for `toMs` means no bound.
  auto q = parse_progress_query(
      json::parse(
          R"({"gameId":"acc","carKey":"c","trackKey":"t","fromMs":-5,"toMs":null,"other":1})")
          .value());
  ASSERT_TRUE(q) << q.error();
  EXPECT_EQ(q->gameId, model::GameId::Acc);
  EXPECT_EQ(q->carKey, "c");
  EXPECT_EQ(q->trackKey, "t");
  EXPECT_EQ(q->fromMs, -5);
  EXPECT_EQ(q->toMs, std::nullopt);
  // The array holds the fields in the order game, car, track, from, to. It carries the same values
  // as the object, so the two results have to be equal.
  auto a = parse_progress_query(json::parse(R"(["acc","c","t",-5,null])").value());
  ASSERT_TRUE(a) << a.error();
  EXPECT_EQ(*a, *q);
  // Leaves out `fromMs` and `toMs` altogether, which the reader accepts just like null.
  auto empty =
      parse_progress_query(json::parse(R"({"gameId":"gt7","carKey":"","trackKey":""})").value());
  EXPECT_TRUE(empty) << "empty keys are refused by the query, not the reader";
}

TEST(ParseProgressQuery, RefusesWithTheReadersMessage) {
  struct Case {
    const char* params;
    const char* error;
  };
  // Values are not converted to fit: the game id is matched with its case, a number is no key, and
  // neither 1.5 nor the string "1" serves as a time. The array form has to have all five values,
  // even though the object form may omit the two bounds.
  const Case cases[] = {
      {R"({"gameId":"gt7","carKey":"c"})", "missing field `trackKey`"},
      {R"({"carKey":"c","trackKey":"t"})", "missing field `gameId`"},
      {R"({"gameId":"GT7","carKey":"c","trackKey":"t"})",
       "unknown variant `GT7`, expected one of `gt7`, `f1`, `forza`, `fh`, `ac`, `acc`, `acevo`, "
       "`ams2`, `lmu`, `iracing`"},
      {R"({"gameId":"gt7","carKey":5,"trackKey":"t"})",
       "invalid type: integer `5`, expected a string"},
      {R"({"gameId":"gt7","carKey":"c","trackKey":"t","fromMs":1.5})",
       "invalid type: floating point `1.5`, expected i64"},
      {R"({"gameId":"gt7","carKey":"c","trackKey":"t","toMs":"1"})",
       "invalid type: string \"1\", expected i64"},
      {R"(["gt7","c","t"])", "invalid length 3, expected struct ProgressQuery with 5 elements"},
      {R"(null)", "invalid type: null, expected struct ProgressQuery"},
  };
  for (const Case& c : cases) {
    auto q = parse_progress_query(json::parse(c.params).value());
    ASSERT_FALSE(q) << c.params;
    // The whole message is compared, so a change to its wording or to the list of game ids has to
    // be made here too.
    EXPECT_EQ(q.error(), c.error) << c.params;
  }
}

}  // namespace
}  // namespace varnell_core::storage::progress
