/*
 * Checks the lap list and the lap comparison against a real SQLite database, from the shape of a
 * query to the values and JSON that come out. The fixture opens a fresh database with two sessions
 * of one context, the tests add laps with a summary and an encoded trace, and `compare` runs a
 * query over them. The refusals are pinned by message, so the tests also fix which check speaks
 * first when a query or its stored data is unusable. A last test covers the reader that turns JSON
 * into a query, without any database.
 */
#include "storage/multilap/multilap_compare.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>

#include "json/json.h"
#include "multilap_fixtures.h"
#include "support/paths.h"

namespace varnell_core::storage::multilap {
namespace {

using varnell_test::TempDir;
using varnell_test::multilap::lap_trace;
using varnell_test::multilap::store;
using varnell_test::multilap::summary_text;
using varnell_test::rows::context_text;
using varnell_test::rows::insert_lap;
using varnell_test::rows::insert_session;
using varnell_test::rows::open_db;

const std::string kContext = context_text("gt7", "gt7:car:1", "gt7:track:1");

// Both sessions share one context, so a comparison across them passes the game, car and layout
// check, and a refusal in a test comes from what that test adds. Laps are not inserted here; each
// test stores its own.
class MultiLap : public ::testing::Test {
 protected:
  // Must stay above `db`: members are initialised in declaration order and `db` is opened from
  // this path. Destruction runs in reverse, so the database goes before the directory object.
  TempDir dir;
  db::SessionDatabase db = open_db(dir.path());
  void SetUp() override {
    insert_session(db, {.id = "s1", .context = kContext});
    insert_session(db, {.id = "s2", .started_ms = 2'000, .context = kContext});
  }
  static LapSelection pick(const std::string& session, const std::string& lap) {
    return {session, lap};
  }
  // Defaults to distance alignment, the stricter mode, since it needs "lap.distance" in the
  // traces. Tests that store a trace without that channel pass `Alignment::Time` to get past this.
  db::DbResult<MultiLapReport> compare(std::vector<LapSelection> laps,
                                       std::vector<std::string> channels = {"vehicle.speed"},
                                       Alignment alignment = Alignment::Distance) {
    return compute_multilap_compare(db, {std::move(laps), std::move(channels), alignment});
  }
};

TEST_F(MultiLap, ListsAtMost500TracedLapsWithTheRowsIds) {
  // One lap more than the list returns, which is the smallest number that must set `truncated`.
  // The summaries carry the id "other" while the rows are L0 to L500, so the check on `laps[7]`
  // shows that the id comes from the row and not from the summary text.
  for (int i = 0; i < 501; ++i)
    insert_lap(db, "s1", "L" + std::to_string(i), i, 1'000, true, summary_text("other", i, 1'000),
               std::vector<std::uint8_t>{1});
  // A lap without a trace blob, the only one in "s2": the empty result for that session below
  // shows that such laps are left out of the list.
  insert_lap(db, "s2", "untraced", 1, 1'000, true, summary_text("u", 1, 1'000));
  auto full = list_multilap_laps(db, "s1");
  ASSERT_TRUE(full) << full.error().message;
  EXPECT_EQ(full->laps.size(), 500u);
  EXPECT_TRUE(full->truncated);
  EXPECT_EQ(full->laps[7].lapId, "L7");

  // Brings the session down to exactly 500 traced laps. The list is just as long as before but now
  // complete, so `truncated` has to be false: a full list alone does not mean that more laps
  // exist.
  ASSERT_TRUE(db.execute("DELETE FROM stored_laps WHERE lap_id='L0'"));
  auto exact = list_multilap_laps(db, "s1");
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->laps.size(), 500u);
  EXPECT_FALSE(exact->truncated);
  EXPECT_EQ(exact->laps.front().lapId, "L1");

  // A session without traced laps, an unknown session and an empty id give an empty list and no
  // error, so a caller can't tell them apart from this result.
  for (const char* id : {"s2", "nobody", ""}) {
    auto none = list_multilap_laps(db, id);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->laps.empty());
    EXPECT_FALSE(none->truncated);
  }
}

TEST_F(MultiLap, ListRefusesAnOversizedOrUnreadableSummary) {
  std::string big = summary_text("x", 1, 1'000);
  // Inserted at position 1, just behind the opening brace, so the text stays valid JSON and only
  // its size can be the reason for the refusal. The padding alone has 131,072 characters; with the
  // rest of the summary the text is longer than that.
  big.insert(1, R"("pad":")" + std::string(131'072, 'a') + R"(",)");
  insert_lap(db, "s1", "big", 1, 1'000, true, big, std::vector<std::uint8_t>{1});
  auto refused = list_multilap_laps(db, "s1");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "lap summary is too large");

  // Stored in the other session because the oversized summary already makes the list of "s1" fail:
  // one unusable summary refuses the whole list instead of being skipped.
  insert_lap(db, "s2", "bad", 1, 1'000, true, "{\"lapId\":", std::vector<std::uint8_t>{1});
  auto bad = list_multilap_laps(db, "s2");
  ASSERT_FALSE(bad);
  // Only the position part of the parser's message is checked, so its wording may change without
  // breaking the test.
  EXPECT_NE(bad.error().message.find(" at line 1 column "), std::string::npos)
      << bad.error().message;
}

TEST_F(MultiLap, ShapeRefusalsComeBeforeTheDatabase) {
  // A connection to a file without tables: any read would fail with "no such table".
  auto bare = db::Connection::open(dir / "bare.db", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(bare);
  const LapSelection a = pick("s1", "a"), b = pick("s1", "b");
  // One byte over each limit: 1,025 for the session id and 513 for the lap id. The query at the
  // end of the test uses 1,024 and 512.
  const std::string long_session(1'025, 's');
  const std::string long_lap(513, 'l');
  struct Case {
    MultiLapQuery query;
    const char* why;
  };
  // Each query breaks a single rule and is otherwise well formed, so a case that gets through
  // points at the rule in `why`. The single message covers them all, which is why the loop prints
  // `why` on failure.
  const Case cases[] = {
      {{{a}, {"vehicle.speed"}}, "one pick"},
      {{{a, b, pick("s1", "c"), pick("s1", "d"), pick("s1", "e")}, {"vehicle.speed"}}, "five"},
      {{{a, b}, {}}, "no channel"},
      {{{a, b},
        {"vehicle.speed", "engine.rpm", "inputs.brake", "inputs.throttle", "engine.boost",
         "fuel.level", "road.banking"}},
       "seven channels"},
      {{{a, b}, {"lap.distance"}}, "the distance is no channel"},
      {{{a, b}, {"vehicle.speed", "vehicle.speed"}}, "a channel twice"},
      {{{a, b}, {"motion.position.y"}}, "not a trace channel"},
      {{{a, a}, {"vehicle.speed"}}, "a pick twice"},
      {{{a, pick(" \t", "b")}, {"vehicle.speed"}}, "blank session"},
      {{{a, pick("s1", "")}, {"vehicle.speed"}}, "blank lap"},
      {{{a, pick(long_session, "b")}, {"vehicle.speed"}}, "session id over 1024 bytes"},
      {{{a, pick("s1", long_lap)}, {"vehicle.speed"}}, "lap id over 512 bytes"},
  };
  for (const Case& c : cases) {
    auto refused = compute_multilap_compare(*bare, c.query);
    ASSERT_FALSE(refused) << c.why;
    EXPECT_EQ(refused.error().message, "choose 2–4 distinct laps and 1–6 recorded channels")
        << c.why;
  }
  // The counterpart to the refusals: ids of exactly the permitted length pass the shape checks and
  // reach the first read, which then fails on the missing table. It also proves that the
  // connection would have exposed an early read in the cases above.
  auto at_limits = compute_multilap_compare(
      *bare, {{pick(std::string(1'024, 's'), std::string(512, 'l')), b}, {"vehicle.speed"}});
  ASSERT_FALSE(at_limits);
  EXPECT_NE(at_limits.error().message.find("no such table"), std::string::npos)
      << at_limits.error().message;
}

// Only "a" is stored. If ids were trimmed before the comparison, "a" and "a " would count as one
// pick and give the message about distinct laps; the message about missing data shows that the
// second id was looked up as written.
TEST_F(MultiLap, IdsThatDifferByATrailingBlankAreDistinct) {
  store(db, "s1", "a", lap_trace(100), 4'950);
  auto refused = compare({pick("s1", "a"), pick("s1", "a ")});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "missing or oversized lap data");
}

// The axis has 501 points, so 90,000 ms are cut into 500 steps of 180 ms. The fixture trace has
// one point each 50 ms and its speed equals the point index, which makes the expected speed simply
// the axis time divided by 50: 180 / 50 = 3.6 at index 1 and 90,000 / 50 = 1,800 at index 500.
TEST_F(MultiLap, TimeAxisEndsAtTheLongestLap) {
  store(db, "s1", "long", lap_trace(1'801), 90'000);
  store(db, "s2", "short", lap_trace(1'701), 85'000);
  auto report = compare({pick("s1", "long"), pick("s2", "short")},
                        {"transmission.gear", "vehicle.speed"}, Alignment::Time);
  ASSERT_TRUE(report) << report.error().message;
  ASSERT_EQ(report->axis.size(), 501u);
  EXPECT_EQ(report->axis.back(), 90'000.0);
  EXPECT_EQ(report->axis[1], 180.0);
  const MultiLapLap& shorter = report->laps[1];
  // 1,701 points at 2 m each end at 1,700 × 2 = 3,400 m. The length is reported with time
  // alignment too, if the trace has an ordered distance.
  EXPECT_EQ(shorter.lengthM, 3'400.0);
  EXPECT_FALSE(shorter.partial);
  // Index 472 is 84,960 ms and still inside the 85,000 ms trace; index 473 is 85,140 ms and past
  // its end. From there the lap has no values, instead of holding its last one.
  EXPECT_EQ(shorter.elapsedMs[472], 84'960.0f);
  EXPECT_TRUE(std::isnan(shorter.elapsedMs[473]));
  EXPECT_TRUE(std::isnan(shorter.values[1][473]));
  EXPECT_EQ(report->laps[0].values[1][500], 1'800.0f);
  // `values` follows the order of the requested channels, here gear before speed. At 180 ms the
  // gear is still 3, as it changes only in the second half of the trace.
  EXPECT_EQ(report->laps[0].values[0][1], 3.0f);
  EXPECT_EQ(report->laps[0].values[1][1], 3.6f);
  EXPECT_EQ(report->channels, (std::vector<std::string>{"transmission.gear", "vehicle.speed"}));

  // In JSON the NaN of a missing point becomes null, since JSON has no NaN, and `values` turns
  // from a list by position into an object keyed by channel id.
  const json::Value v = multilap_report_value(*report);
  // `rfind` with start position 0 can match only at the beginning, so this is a prefix test that
  // doesn't need the whole axis written out.
  EXPECT_EQ(json::dump(v).rfind(R"({"alignment":"time","axis":[0.0,180.0,)", 0), 0u);
  EXPECT_EQ(v["laps"][1]["selection"], json::Value({{"lapId", "short"}, {"sessionId", "s2"}}));
  EXPECT_EQ(v["laps"][1]["session"]["id"], "s2");
  EXPECT_EQ(v["laps"][1]["summary"]["lapId"], "short");
  EXPECT_EQ(v["laps"][1]["elapsedMs"][473], nullptr);
  // Compared as text to fix how a float is written: 3.6 and not the longer digits that the nearest
  // float shows once widened to double.
  EXPECT_EQ(json::dump(v["laps"][0]["values"]["vehicle.speed"][1]), "3.6");
  EXPECT_EQ(v["laps"][0]["partial"], false);
}

TEST_F(MultiLap, DistanceAlignmentNeedsAnOrderedDistance) {
  auto without = lap_trace(100);
  // Removes "lap.distance", which `lap_trace` puts first; speed and gear remain, so only the
  // alignment can be the obstacle.
  without.channels.erase(without.channels.begin());
  store(db, "s1", "a", lap_trace(100), 4'950);
  store(db, "s2", "b", without, 4'950);
  auto refused = compare({pick("s1", "a"), pick("s2", "b")});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message, "distance alignment requires ordered lap distance");

  auto by_time = compare({pick("s1", "a"), pick("s2", "b")}, {"vehicle.speed"}, Alignment::Time);
  ASSERT_TRUE(by_time) << by_time.error().message;
  // 100 points give a last distance of 99 × 2 = 198 m. The lap without distance still compares by
  // time, with an absent length that is written as null.
  EXPECT_EQ(by_time->laps[0].lengthM, 198.0);
  EXPECT_EQ(by_time->laps[1].lengthM, std::nullopt);
  EXPECT_EQ(multilap_report_value(*by_time)["laps"][1]["lengthM"], nullptr);

  // The same pair with the picks swapped, so that the distance is required of the first lap as
  // well as of the second.
  auto by_distance = compare({pick("s2", "b"), pick("s1", "a")});
  ASSERT_FALSE(by_distance);
  EXPECT_EQ(by_distance.error().message, "distance alignment requires ordered lap distance");
}

TEST_F(MultiLap, TraceRefusals) {
  const std::string bad_trace = "invalid or excessive trace data";
  store(db, "s1", "a", lap_trace(100), 4'950);
  auto unordered = lap_trace(100);
  // Two equal times are enough: the times have to rise strictly, so a repeated one counts as
  // unordered.
  unordered.time[50] = unordered.time[49];
  store(db, "s2", "unordered", unordered, 4'950);
  store(db, "s2", "one", lap_trace(1), 4'950);
  insert_lap(db, "s2", "garbage", 1, 4'950, true, summary_text("g", 1, 4'950),
             std::vector<std::uint8_t>{1, 2, 3});
  insert_lap(db, "s2", "no-trace", 1, 4'950, true, summary_text("n", 1, 4'950));
  insert_lap(db, "s2", "bad-summary", 1, 4'950, true, "[1",
             analysis::encode_lap_trace(lap_trace(9)));
  std::string big = summary_text("x", 1, 4'950);
  big.insert(1, R"("pad":")" + std::string(131'072, 'a') + R"(",)");
  insert_lap(db, "s2", "big", 1, 4'950, true, big, analysis::encode_lap_trace(lap_trace(9)));
  // Two kinds of failure share a message here. A lap without a trace, one with an oversized
  // summary and one that isn't stored are refused as missing or oversized data, while a blob that
  // is present fails later, either when it is decoded or when its times are checked.
  const std::pair<const char*, std::string> cases[] = {
      {"unordered", bad_trace},
      {"one", bad_trace},
      {"garbage", "unreadable lap trace"},
      {"no-trace", "missing or oversized lap data"},
      {"big", "missing or oversized lap data"},
      {"absent", "missing or oversized lap data"},
  };
  for (const auto& [lap, message] : cases) {
    auto refused = compare({pick("s1", "a"), pick("s2", lap)});
    ASSERT_FALSE(refused) << lap;
    EXPECT_EQ(refused.error().message, message) << lap;
  }
  // Kept out of the table because its message carries a parse position and can't be compared as a
  // whole. The trace of this lap is valid, so the summary alone causes the refusal.
  auto bad_summary = compare({pick("s1", "a"), pick("s2", "bad-summary")});
  ASSERT_FALSE(bad_summary);
  EXPECT_NE(bad_summary.error().message.find(" at line 1 column "), std::string::npos);
}

TEST_F(MultiLap, TheValueBudgetCoversAllLaps) {
  // 50,000 points × (79 channels + 1) is 4,000,000 values: two such laps reach the budget
  // exactly, one point more exceeds it.
  auto wide = [](int points) {
    // `lap_trace` brings three channels, and the loop fills up to 79 with constant ones. Times
    // count as a further row, hence the + 1 in the sum above. The last time of 2,500,000 ms is
    // still exact as a float, so the times keep rising strictly.
    auto trace = lap_trace(points, 50);
    for (int c = static_cast<int>(trace.channels.size()); c < 79; ++c)
      trace.channels.push_back({"x." + std::to_string(c), std::vector<float>(points, 1.0f)});
    return trace;
  };
  store(db, "s1", "a", wide(50'000), 2'499'950);
  store(db, "s2", "b", wide(50'000), 2'499'950);
  store(db, "s2", "c", wide(50'001), 2'500'000);
  EXPECT_TRUE(compare({pick("s1", "a"), pick("s2", "b")}));
  // The extra point adds 80 values, which makes 8,000,080 for both laps. Lap "c" differs from "b"
  // in nothing else that matters here, so the refusal is down to the sum over the two laps.
  auto over = compare({pick("s1", "a"), pick("s2", "c")});
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().message, "invalid or excessive trace data");
}

TEST_F(MultiLap, SessionAndContextRefusals) {
  insert_session(db, {.id = "other", .context = context_text("gt7", "gt7:car:2", "gt7:track:1")});
  insert_session(db, {.id = "blank", .context = context_text("gt7", " ", "gt7:track:1")});
  insert_session(db, {.id = "none"});
  // Every one of these sessions gets a valid lap "a", so the refusals below stem from the session
  // or its context and not from missing lap data.
  for (const char* s : {"s1", "other", "blank", "none"}) store(db, s, "a", lap_trace(100), 4'950);
  // The blank car also differs from the car of "s1", yet the expected message is the one about
  // identification: an incomplete context is reported as such and not as a mismatch.
  const std::pair<LapSelection, std::string> cases[] = {
      {pick("gone", "a"), "session not found"},
      {pick("other", "a"), "laps must have the same game, car and layout"},
      {pick("blank", "a"), "lap context must identify game, car and track"},
      {pick("none", "a"), "lap context must identify game, car and track"},
  };
  for (const auto& [second, message] : cases) {
    auto refused = compare({pick("s1", "a"), second});
    ASSERT_FALSE(refused) << second.sessionId;
    EXPECT_EQ(refused.error().message, message);
  }
  // With the blank context in first place the answer is the same, so the check doesn't depend on
  // the order of the picks.
  auto first_blank = compare({pick("blank", "a"), pick("s1", "a")});
  ASSERT_FALSE(first_blank);
  EXPECT_EQ(first_blank.error().message, "lap context must identify game, car and track");
}

TEST(MultiLapQueryReader, StrictRecord) {
  auto read = [](const char* text) { return parse_multilap_query(json::parse(text).value()); };
  // Mixes both notations: a pick may be an object with named fields or an array in field order,
  // and the two can stand in one list.
  auto ok = read(R"({"laps":[{"sessionId":"s","lapId":"a"},["s","b"]],"channels":["vehicle.speed"],
                     "alignment":"time"})");
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok->laps[1], (LapSelection{"s", "b"}));
  EXPECT_EQ(ok->alignment, Alignment::Time);
  // The whole query may be an array too. It passes with no laps and an unsuitable channel, because
  // the reader checks only structure and types; counts and channel ids are left to
  // `compute_multilap_compare`.
  EXPECT_TRUE(read(R"([[],["x"],"distance"])"));
  // Unknown fields are refused both in the query and inside a pick, and `alignment` has no
  // default. The lists are often empty here, which the reader accepts, so the named fault is the
  // one that shows.
  const std::pair<const char*, const char*> refused[] = {
      {R"({"laps":[],"channels":[],"alignment":"lap"})", "unknown variant `lap`"},
      {R"({"laps":[{"sessionId":"s","lapId":"a","lap":1}],"channels":[],"alignment":"time"})",
       "unknown field `lap`"},
      {R"({"laps":[{"sessionId":"s"}],"channels":[],"alignment":"time"})", "missing field `lapId`"},
      {R"({"laps":[],"channels":[],"alignment":"time","x":1})", "unknown field `x`"},
      {R"({"laps":[],"channels":[]})", "missing field `alignment`"},
      {R"({"laps":[],"channels":[1],"alignment":"time"})", "invalid type: integer"},
      {R"({"laps":{},"channels":[],"alignment":"time"})", "invalid type: map"},
  };
  for (const auto& [text, message] : refused) {
    auto r = read(text);
    ASSERT_FALSE(r) << text;
    EXPECT_NE(r.error().find(message), std::string::npos) << r.error();
  }
}

}  // namespace
}  // namespace varnell_core::storage::multilap
