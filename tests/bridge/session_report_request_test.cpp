/*
 * Checks that the session report answered by the bridge equals the report built directly from the
 * same analyses. The analyses are kept in memory and also written as JSON into the stored laps, so
 * the request has to load and decode them before it builds anything. Sessions without laps and a
 * damaged analysis are the two edge cases.
 */
#include "bridge/session_report_request.h"

#include <gtest/gtest.h>

#include "analysis/lap_analysis_json.h"
#include "analysis/report/report_json.h"
#include "analysis/report/session_report.h"
#include "bridge/bridge.h"
#include "storage/db/db_test_support.h"
#include "storage/laps/lap_fixtures.h"
#include "storage/laps/stored_laps.h"
#include "support/report_laps.h"

namespace varnell_core::bridge {
namespace {

using Kind = BridgeOutcome::Kind;
using namespace varnell_test::laps;

// Session "R" holds the three-lap report session: each lap stored without samples or a
// trace, its analysis written into the row as the session writer stores it.
class SessionReportRequest : public ::testing::Test {
 protected:
  varnell_test::TempDir dir;
  // Source of both the stored rows and the expected report, so a test must not change it after
  // SetUp.
  std::vector<analysis::LapAnalysis> analyses = varnell_test::report::three_lap_session();
  void SetUp() override {
    auto db = open_db(dir.path());
    rankable_session(db, "R");
    for (const auto& lap : analyses) {
      // The lap row has to exist before the update below can put the analysis into it.
      ASSERT_TRUE(storage::laps::store_lap(db, "R", clean_lap(lap.lapId, lap.lap, lap.timeMs), 1,
                                           std::nullopt, std::nullopt));
      ASSERT_TRUE(db.execute("UPDATE stored_laps SET analysis=?1 WHERE lap_id=?2",
                             analysis::write_lap_analysis_json(lap), lap.lapId));
    }
  }
  // The method can be replaced so that another request can be asked about the same session.
  BridgeOutcome ask(const json::Value& params, std::string_view method = "session_report") {
    return bridge_call(method, params, dir.path(), CommandSink{});
  }
};

TEST_F(SessionReportRequest, AnswersTheReportOfTheStoredAnalyses) {
  const auto answer = ask({{"sessionId", "R"}});
  ASSERT_EQ(answer.kind, Kind::Value) << answer.error;
  // Comparing the dumped texts also covers the way through the analysis column: a value lost in
  // writing or reading it would show up here.
  const auto expected =
      analysis::report::session_report_value(analysis::report::build_session_report(analyses));
  EXPECT_EQ(json::dump(answer.value), json::dump(expected));
  // Both sides use the same report builder, so these fixed numbers catch a change in the builder
  // itself that the comparison above would miss.
  EXPECT_EQ(answer.value["theoreticalBestMs"], 90'000.0);
  EXPECT_EQ(answer.value["zones"][0]["typicalLossMs"], 510.0);
}

TEST_F(SessionReportRequest, AnUnknownOrMissingSessionIsTheReportOfNoLaps) {
  const std::string none = json::dump(
      analysis::report::session_report_value(analysis::report::build_session_report({})));
  // None of these names a stored session: the key is absent, of the wrong type or in an array, and
  // "r" differs from "R" because ids are case-sensitive. The answer is a normal report without
  // laps, not an error.
  for (const json::Value& params :
       {json::Value::object(), json::Value{{"sessionId", 5}}, json::Value{{"sessionId", "r"}},
        json::Value::array({"R"}), json::Value(nullptr)}) {
    const auto answer = ask(params);
    ASSERT_EQ(answer.kind, Kind::Value) << json::dump(params) << answer.error;
    EXPECT_EQ(json::dump(answer.value), none) << json::dump(params);
  }
}

TEST_F(SessionReportRequest, AnUnreadableAnalysisFailsWithTheLoadError) {
  {
    // The inner block releases this handle before the request opens the database itself.
    auto db = open_db(dir.path());
    // The text breaks off after the key, so it is not valid JSON. Only lap-2 is damaged, yet the
    // whole report fails and is not built from the two other laps.
    ASSERT_TRUE(db.execute("UPDATE stored_laps SET analysis='{\"lap\":' WHERE lap_id='lap-2'"));
  }
  const auto answer = ask({{"sessionId", "R"}});
  ASSERT_EQ(answer.kind, Kind::Error);
  // lap_analyses reads the same column, so its error serves as the expected text. The last check
  // rules out that both are merely empty.
  const auto analyses_answer = ask({{"sessionId", "R"}}, "lap_analyses");
  ASSERT_EQ(analyses_answer.kind, Kind::Error);
  EXPECT_EQ(answer.error, analyses_answer.error);
  EXPECT_FALSE(answer.error.empty());
}

}  // namespace
}  // namespace varnell_core::bridge
