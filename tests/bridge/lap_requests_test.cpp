/*
 * Checks the requests that read stored laps: list_laps, lap_trace, lap_samples and lap_analyses,
 * run through call_in against one session. The stored traces differ in length, so the number of
 * points in an answer tells which lap was picked. A lap or session that is not found is a normal
 * answer, null or an empty list; errors are kept for rows that cannot be read and a database that
 * cannot be opened.
 */
#include "bridge/lap_requests.h"

#include <gtest/gtest.h>

#include "analysis/lap_analysis.h"
#include "bridge/bridge.h"
#include "bridge/bridge_calls.h"
#include "storage/db/db_test_support.h"
#include "storage/laps/lap_fixtures.h"
#include "storage/laps/stored_laps.h"

namespace varnell_core::bridge {
namespace {

using Kind = BridgeOutcome::Kind;
using namespace varnell_test::laps;

using varnell_test::call_in;

class LapRequests : public ::testing::Test {
 protected:
  varnell_test::TempDir dir;
  // Two laps share the number 5, so a request by number alone has to choose between them. The slow
  // one has a trace of 40 points, the fast one has neither trace nor samples, and lap 0 has 30
  // points.
  void SetUp() override {
    auto db = open_db(dir.path());
    rankable_session(db, "s1");
    const auto samples = straight_samples(40);
    analysis::LapAnalysis analysis;
    analysis.lengthM = 5000;
    analysis.timeMs = 2000;
    auto five_slow = clean_lap("five-slow", 5, 90'000.2);
    five_slow.avgSpeed = 30.5;  // m/s, answered unchanged
    ASSERT_TRUE(storage::laps::store_lap(db, "s1", five_slow, 1,
                                         std::span<const model::LapSample>(samples),
                                         std::pair{trace_of(40), analysis}));
    ASSERT_TRUE(storage::laps::store_lap(db, "s1", clean_lap("five-fast", 5, 89'000), 1,
                                         std::nullopt, std::nullopt));
    ASSERT_TRUE(storage::laps::store_lap(db, "s1", clean_lap("zero", 0, 2'000), 1,
                                         std::span<const model::LapSample>(samples),
                                         std::pair{trace_of(30), analysis}));
  }
  BridgeOutcome ask(std::string_view method, const json::Value& params) {
    return call_in(method, params, dir.path());
  }
};

TEST_F(LapRequests, ListLapsAnswersTheSummariesInStorageOrder) {
  const auto laps = ask("list_laps", {{"sessionId", "s1"}});
  ASSERT_EQ(laps.kind, Kind::Value) << laps.error;
  ASSERT_EQ(laps.value.size(), 3u);
  // The slow lap was stored first and lap 0 last, so the order follows neither lap number nor lap
  // time.
  EXPECT_EQ(laps.value[0]["lapId"], "five-slow");
  EXPECT_EQ(laps.value[0]["avgSpeed"], 30.5);
  EXPECT_FALSE(laps.value[0].contains("setup"));
  EXPECT_EQ(laps.value[2]["lapId"], "zero");
  // A missing, mistyped or unknown sessionId gives an empty list rather than an error.
  for (const json::Value& params :
       {json::Value::object(), json::Value{{"sessionId", 5}}, json::Value{{"sessionId", "other"}}})
    EXPECT_EQ(json::dump(ask("list_laps", params).value), "[]");
}

TEST_F(LapRequests, LapSelection) {
  struct Case {
    json::Value params;
    std::size_t points;  // 0: null
  };
  // The time 90,000 picks the slow lap 5, stored as 90,000.2. 4294967296 is 2^32, whose low 32
  // bits are 0, so it selects lap 0. An empty lapId still counts as a selector and matches
  // nothing, and the last case has no sessionId.
  const Case cases[] = {
      {{{"sessionId", "s1"}, {"lap", 5}, {"timeMs", 90'000}}, 40},
      {{{"sessionId", "s1"}, {"lap", 5}}, 0},     // the faster lap 5 has no trace nor samples
      {{{"sessionId", "s1"}, {"lap", 3.0}}, 30},  // a float is lap 0
      {{{"sessionId", "s1"}, {"lap", 4294967296}}, 30},  // higher bits dropped
      {{{"sessionId", "s1"}, {"lap", 9}, {"lapId", "five-slow"}}, 40},
      {{{"sessionId", "s1"}, {"lap", 0}, {"lapId", ""}}, 0},
      {{{"lap", 5}, {"timeMs", 90'000}}, 0},
  };
  for (const auto& c : cases) {
    const auto trace = ask("lap_trace", c.params);
    ASSERT_EQ(trace.kind, Kind::Value) << trace.error;
    if (c.points == 0) {
      EXPECT_TRUE(trace.value.is_null()) << json::dump(c.params);
    } else {
      EXPECT_EQ(trace.value["t"].size(), c.points) << json::dump(c.params);
      EXPECT_EQ(trace.value["hz"], 20);
    }
  }
}

TEST_F(LapRequests, SamplesAreSnakeCaseObjectsWithWidenedFloats) {
  const auto samples = ask("lap_samples", {{"sessionId", "s1"}, {"lap", 5}, {"timeMs", 90'000}});
  ASSERT_EQ(samples.kind, Kind::Value) << samples.error;
  ASSERT_EQ(samples.value.size(), 40u);
  // The expected value is computed in float and then widened, as the stored sample is; 1000.0 / 60
  // in double would differ in the last digits.
  EXPECT_EQ(samples.value[1]["t"].get<double>(), static_cast<double>(1000.0f / 60));
  // The dumped text also pins the key order, the null lap_fraction, and which numbers are integers
  // and which are floats.
  EXPECT_EQ(json::dump(samples.value[0]),
            R"({"brake":0,"dist":0.0,"fuel":50.0,"gear":3,"lap_fraction":null,"off_track":false,)"
            R"("rpm":6000.0,"speed":30.0,"t":0.0,"throttle":255,"tyre_temp":[0.0,0.0,0.0,0.0],)"
            R"("x":0.0,"y":0.0,"z":0.0})");
  // Without a time the faster lap 5 is chosen, and it has no samples.
  EXPECT_TRUE(ask("lap_samples", {{"sessionId", "s1"}, {"lap", 5}}).value.is_null());
}

TEST_F(LapRequests, AnalysesNameTheAnalysedLaps) {
  const auto analyses = ask("lap_analyses", {{"sessionId", "s1"}});
  ASSERT_EQ(analyses.kind, Kind::Value) << analyses.error;
  // The fast lap 5 was stored without an analysis and is left out, so entries must be matched by
  // lapId, not by position in list_laps.
  ASSERT_EQ(analyses.value.size(), 2u);
  EXPECT_EQ(analyses.value[0]["lapId"], "five-slow");
  EXPECT_EQ(analyses.value[1]["lapId"], "zero");
}

TEST_F(LapRequests, UnreadableRowsFailWithTheColumnTexts) {
  auto db = varnell_test::db::raw_open(dir / "gt7.db");
  // Puts text where lap_samples expects a blob; the error names the column and its index.
  varnell_test::db::exec(db, "UPDATE stored_laps SET samples='text' WHERE lap_id='zero'");
  const auto samples = ask("lap_samples", {{"sessionId", "s1"}, {"lap", 0}});
  ASSERT_EQ(samples.kind, Kind::Error);
  EXPECT_EQ(samples.error, "Invalid column type Text at index: 1, name: samples");
  // Truncated JSON in one row fails the whole list, although the other two laps are readable.
  varnell_test::db::exec(db, "UPDATE stored_laps SET data='{\"number\":' WHERE lap_id='zero'");
  const auto laps = ask("list_laps", {{"sessionId", "s1"}});
  ASSERT_EQ(laps.kind, Kind::Error);
  EXPECT_TRUE(laps.error.starts_with("Conversion error from type Text at index: 0, "))
      << laps.error;
}

TEST(LapRequestsOpen, AnUnopenableDatabaseFailsWithItsText) {
  varnell_test::TempDir dir;
  // A directory standing where the database file belongs cannot be opened as one.
  std::filesystem::create_directory(dir / "gt7.db");
  const auto laps = call_in("list_laps", {{"sessionId", "s1"}}, dir.path());
  EXPECT_EQ(laps.kind, Kind::Error);
  // The wording is left open; the test requires just that some text reaches the caller.
  EXPECT_FALSE(laps.error.empty());
}

}  // namespace
}  // namespace varnell_core::bridge
