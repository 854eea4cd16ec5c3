/*
 * Runs compute_corner_progress on a temporary session database and checks which sessions it lists,
 * which lap stands for a session, and which lap becomes the reference. Sessions are inserted
 * before their laps, whose hand-built analyses decide whether they qualify. The reference lap's
 * braking zones define the corners, and a listed session gets one measurement per corner, left
 * empty when it has no usable lap or its lap length differs too much. The last steps of one test
 * also pin the JSON form.
 */
#include "storage/corners/corner_progress.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "corner_fixtures.h"
#include "json/json.h"
#include "support/paths.h"

namespace varnell_core::storage::corners {
namespace {

using varnell_test::TempDir;
using varnell_test::corners::complete_analysis;
using varnell_test::corners::store_lap;
using varnell_test::rows::context_text;
using varnell_test::rows::insert_session;
using varnell_test::rows::open_db;

// Holds the same game, car and track as the fixture's query, so sessions stored with it match.
const std::string kContext = context_text("acc", "acc:car:a", "acc:track:t");

class CornerProgressTest : public ::testing::Test {
 protected:
  TempDir dir;
  // Must stay declared after dir: members are built in order, so the directory exists when the
  // database opens, and db is destroyed before dir.
  db::SessionDatabase db = open_db(dir.path());
  // The two empty fields leave the time range open; a test can still set toMs before calling
  // run().
  progress::ProgressQuery query{model::GameId::Acc, "acc:car:a", "acc:track:t", {}, {}};

  void session(const std::string& id, std::int64_t started, const std::string& title = "") {
    insert_session(db, {.id = id, .started_ms = started, .context = kContext, .title = title});
  }
  // Turns an error into an exception, so a failed query ends the test with its message instead of
  // reading a missing value.
  CornerProgress run() {
    auto out = compute_corner_progress(db, query);
    if (!out) throw std::runtime_error(out.error().message);
    return std::move(out).value();
  }
};

TEST_F(CornerProgressTest, TheNewest50SessionsOldestFirst) {
  // Starts run from 1,000 to 1,059, so the newest 50 are s110 to s159 and ten older sessions are
  // cut. Numbering from 100 keeps the ids the same length.
  for (int i = 0; i < 60; ++i) {
    const std::string id = "s" + std::to_string(100 + i);
    session(id, 1'000 + i);
    store_lap(db, id, "l", 100'000, complete_analysis(100'000, 4'000, {{0.5, 20}}));
  }
  auto out = run();
  ASSERT_EQ(out.sessions.size(), 50u);
  EXPECT_TRUE(out.truncated);
  EXPECT_EQ(out.sessions.front().sessionId, "s110");
  EXPECT_EQ(out.sessions.back().sessionId, "s159");
  ASSERT_TRUE(out.reference);
  EXPECT_EQ(out.reference->sessionId, "s159");

  // The upper bound is inclusive: starts 1,000 to 1,049 leave s100 to s149, exactly 50 sessions.
  // Reaching the limit without passing it must not set truncated.
  query.toMs = 1'049;
  out = run();
  EXPECT_EQ(out.sessions.size(), 50u);
  EXPECT_FALSE(out.truncated);
  EXPECT_EQ(out.sessions.front().sessionId, "s100");
}

TEST_F(CornerProgressTest, ChoosesTheFastestCompleteOfficialLap) {
  session("s", 1'000, "Evening");
  auto thin = complete_analysis(90'000, 4'000, {{0.5, 20}});
  thin.splits.pop_back();  // 100 entries: not complete
  store_lap(db, "s", "fastest", 90'000, thin);
  // Without `estimated` in its data a lap never qualifies, however fast.
  store_lap(db, "s", "no-estimated", 80'000, complete_analysis(80'000, 4'000, {{0.5, 20}}),
            R"({"lapId":"x","number":1,"timeMs":80000.0,"valid":true})");
  store_lap(db, "s", "unreadable", 85'000, complete_analysis(85'000, 4'000, {}));
  // Replaces a good analysis with text that cannot be parsed. The lap is passed over and the run
  // still succeeds.
  ASSERT_TRUE(db.execute("UPDATE stored_laps SET analysis='{' WHERE lap_id='unreadable'"));
  // The laps at 80,000, 85,000 and 90,000 ms are all ruled out, so 95,000 is the best time left;
  // the 96,000 lap shows that a slower complete one does not win.
  store_lap(db, "s", "second", 95'000, complete_analysis(95'000, 4'000, {{0.5, 20}}));
  store_lap(db, "s", "third", 96'000, complete_analysis(96'000, 4'000, {{0.5, 20}}));
  const auto out = run();
  ASSERT_EQ(out.sessions.size(), 1u);
  ASSERT_TRUE(out.sessions[0].source);
  EXPECT_EQ(out.sessions[0].source->lapId, "second");
  EXPECT_EQ(out.sessions[0].title, "Evening");
  EXPECT_EQ(out.sessions[0].distanceCompatible, true);
}

TEST_F(CornerProgressTest, TheReferenceIsTheNewestLapWithSections) {
  session("old", 1'000);
  session("mid", 2'000);
  session("new", 3'000);
  session("empty", 4'000);  // its only lap is not official
  store_lap(db, "old", "a", 100'000, complete_analysis(100'000, 4'000, {{0.2, 20}}));
  store_lap(db, "mid", "b", 101'000, complete_analysis(101'000, 4'240, {{0.2, 20}}));
  // The newest official lap has a zone but no brake channel, so it yields no sections and the
  // reference falls back to the next older session, "mid".
  auto no_brake = complete_analysis(99'000, 4'000, {{0.2, 20}});
  no_brake.channels = {"vehicle.speed"};
  store_lap(db, "new", "c", 99'000, no_brake);
  varnell_test::rows::insert_lap(db, "empty", "d", 1, 1.0, false, "{}");
  auto mid_ref = run();
  ASSERT_TRUE(mid_ref.reference);
  EXPECT_EQ(mid_ref.reference->sessionId, "mid");
  EXPECT_EQ(mid_ref.reference->lengthM, 4'240);
  ASSERT_EQ(mid_ref.sessions.size(), 4u);
  EXPECT_EQ(mid_ref.sessions[1].distanceCompatible, true) << "the reference itself";
  EXPECT_EQ(mid_ref.sessions[0].distanceCompatible, false) << "240 m is beyond 5 % of 4,240";
  // A session whose only lap is not official stays listed. It has no source and no verdict on
  // distance, yet still carries one empty measurement for the reference's single corner.
  EXPECT_EQ(mid_ref.sessions[3].source, std::nullopt);
  EXPECT_EQ(mid_ref.sessions[3].distanceCompatible, std::nullopt);
  ASSERT_EQ(mid_ref.sessions[3].corners.size(), 1u);
  EXPECT_EQ(mid_ref.sessions[3].corners[0].sectionMs, std::nullopt);

  // With "old" as the reference, "mid" is 6 % longer: all nulls.
  ASSERT_TRUE(db.execute("DELETE FROM stored_laps WHERE session_id='new'"));
  // Makes "old" the newest session, which both turns it into the reference and moves it to the end
  // of the list: mid, empty, old. Its 4,000 m allow a difference of 200 m, and "mid" is 240 m
  // longer.
  ASSERT_TRUE(db.execute("UPDATE sessions SET started_ms=5000 WHERE id='old'"));
  const auto out = run();
  ASSERT_TRUE(out.reference);
  EXPECT_EQ(out.reference->sessionId, "old");
  ASSERT_EQ(out.sessions.size(), 3u);
  EXPECT_EQ(out.sessions[0].sessionId, "mid");
  EXPECT_EQ(out.sessions[0].distanceCompatible, false);
  // The zone number survives even when nothing could be measured, so the entry can still be
  // matched to its corner.
  EXPECT_EQ(out.sessions[0].corners[0], (CornerMeasurement{1, {}, {}, {}}));
  EXPECT_TRUE(out.sessions[2].corners[0].sectionMs);

  const json::Value v = corner_progress_value(out);
  // With position 0, rfind matches only at the start of the text, so this is a prefix check. The
  // corner begins at 0.19, which is 0.01 before the braking point at 0.2.
  EXPECT_EQ(json::dump(v).rfind(R"({"corners":[{"fraction":0.2,"fromFraction":0.19)", 0), 0u);
  EXPECT_EQ(v["sessions"][0]["corners"][0], json::Value({{"brakePointM", nullptr},
                                                         {"minSpeedKmh", nullptr},
                                                         {"sectionMs", nullptr},
                                                         {"zone", 1}}));
  EXPECT_EQ(v["reference"]["lapId"], "a");
  EXPECT_EQ(v["reference"]["startedMs"], 5'000);
  EXPECT_EQ(v["sessions"][1]["source"], nullptr);
  EXPECT_EQ(v["cornersTruncated"], false);
}

TEST_F(CornerProgressTest, SixtySectionsAreCutAtFifty) {
  session("s", 1'000);
  std::vector<std::pair<double, double>> zones;
  // Starts run from 0.05 to 0.935 in steps of 0.015, wider than the 0.01 lead before braking, so
  // no two sections share a beginning and only the limit of 50 removes any.
  for (int i = 0; i < 60; ++i) zones.push_back({0.015 * i + 0.05, 20});
  store_lap(db, "s", "l", 100'000, complete_analysis(100'000, 4'000, zones));
  const auto out = run();
  EXPECT_EQ(out.corners.size(), 50u);
  EXPECT_TRUE(out.cornersTruncated);
  EXPECT_EQ(out.sessions[0].corners.size(), 50u);
}

TEST_F(CornerProgressTest, RefusalsBeforeAnyStatementAndAnEmptyAnswer) {
  // This database has no tables, so any statement on the session tables would fail with "no such
  // table". Getting the refusal text instead shows that the query was checked first.
  auto bare = db::Connection::open(dir / "bare.db", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(bare);
  for (auto q : {progress::ProgressQuery{model::GameId::Acc, "  ", "t", {}, {}},
                 progress::ProgressQuery{model::GameId::Acc, "c", "", {}, {}},
                 progress::ProgressQuery{model::GameId::Acc, "c", "t", 5, 4}}) {
    auto refused = compute_corner_progress(*bare, q);
    ASSERT_FALSE(refused);
    EXPECT_EQ(db::sql_error_text(refused.error()), "Query is not read-only");
  }
  // Equal bounds form a valid range, unlike 5 to 4 above, so this query passes the checks and
  // fails only at the missing table.
  auto unreadable = compute_corner_progress(*bare, {model::GameId::Acc, "c", "t", 4, 4});
  ASSERT_FALSE(unreadable);
  EXPECT_NE(unreadable.error().message.find("no such table"), std::string::npos);

  // The fixture's database has its tables but no sessions, which gives an empty answer and not an
  // error.
  const auto out = run();
  EXPECT_EQ(out.reference, std::nullopt);
  EXPECT_TRUE(out.corners.empty());
  EXPECT_TRUE(out.sessions.empty());
  EXPECT_FALSE(out.truncated);
  EXPECT_FALSE(out.cornersTruncated);
}

TEST_F(CornerProgressTest, OnlyOwnIncludedSessionsOfTheContext) {
  auto lap = complete_analysis(100'000, 4'000, {{0.5, 20}});
  // The first four sessions each break one condition: source, driver, exclusion from statistics,
  // or car. All get the same good lap, so the lap cannot be what rules them out.
  insert_session(db, {.id = "imported", .context = kContext, .source = "imported"});
  insert_session(db, {.id = "friend", .context = kContext, .driver = "Ana"});
  insert_session(db, {.id = "excluded", .context = kContext, .excluded_from_stats = true});
  insert_session(db, {.id = "other", .context = context_text("acc", "acc:car:b", "acc:track:t")});
  session("mine", 1'000);
  for (const char* s : {"imported", "friend", "excluded", "other", "mine"})
    store_lap(db, s, "l", 100'000, lap);
  // Matches the context but has no stored lap at all, so it is left out, unlike a session that has
  // only an unofficial lap.
  session("lapless", 2'000);
  const auto out = run();
  ASSERT_EQ(out.sessions.size(), 1u);
  EXPECT_EQ(out.sessions[0].sessionId, "mine");
}

}  // namespace
}  // namespace varnell_core::storage::corners
