/*
 * Checks how the bridge answers setup_compare and setup_comparison_sessions. SetUp fills a
 * database with two sessions before each test, and ask() sends a method name and JSON parameters
 * through bridge_call against that folder. The outcome is then read by kind: a Value carries the
 * JSON answer, an Error carries a text. The last test goes round ask() and uses a folder whose
 * database cannot be opened, which shows that parameters are checked first.
 */
#include "bridge/setup_compare_requests.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bridge/bridge.h"
#include "storage/setup_compare/compare_fixtures.h"

namespace varnell_core::bridge {
namespace {

using Kind = BridgeOutcome::Kind;
using varnell_test::compare::CompareDb;
using varnell_test::compare::setup;
using varnell_test::setups::context_json;
using varnell_test::setups::parameter;

// Sessions "A" and "B" of car 24 at Spa declaring setups that differ in camber.
class SetupCompareRequests : public ::testing::Test {
 protected:
  CompareDb data;
  void SetUp() override {
    data.session("A", setup("sa", {parameter("Camber", -2, "deg")}), context_json(), 1'000);
    data.session("B", setup("sb", {parameter("Camber", -2.5, "deg")}), context_json(), 2'000);
    // Each lap of B is 500 ms slower than its counterpart in A. Best, median and average therefore
    // all move by 500 (averages 92,000 and 92,500), while the spread between laps stays the same
    // and consistencyMs comes out as 0. Changing one lap breaks the exact text expected below.
    data.laps("A", {90'000, 91'000, 95'000});
    data.laps("B", {90'500, 91'500, 95'500});
  }
  BridgeOutcome ask(std::string_view method, const json::Value& params) {
    return bridge_call(method, params, data.dir.path(), CommandSink{});
  }
};

TEST_F(SetupCompareRequests, CompareTwoSessions) {
  const auto out = ask("setup_compare", {{"sessionA", "A"}, {"sessionB", "B"}});
  ASSERT_EQ(out.kind, Kind::Value) << out.error;
  EXPECT_EQ(json::dump(out.value["delta"]),
            R"({"averageMs":500.0,"bestLapMs":500.0,"consistencyMs":0.0,"medianMs":500.0})");
  // Differences are B minus A: -2.5 - (-2) = -0.5.
  EXPECT_EQ(out.value["differences"][0]["delta"], -0.5);
  EXPECT_EQ(out.value["a"]["eligibleLaps"], 3);
  EXPECT_EQ(out.value["b"]["session"]["id"], "B");
  // Parameters may also come as an array in field order. With the sessions swapped the sign turns:
  // 90,000 - 90,500 = -500.
  const auto array = ask("setup_compare", json::Value::array({"B", "A", true}));
  ASSERT_EQ(array.kind, Kind::Value) << array.error;
  EXPECT_EQ(array.value["delta"]["bestLapMs"], -500.0);
}

TEST_F(SetupCompareRequests, ParameterAndOperationErrors) {
  struct Case {
    const char* method;
    json::Value params;
    const char* starts;
  };
  // Null parameters and an empty object give the same error, and game ids are matched with their
  // case, so "GT7" is refused where "gt7" is accepted.
  const Case cases[] = {
      {"setup_compare", {{"sessionA", "A"}}, "missing field `sessionB`"},
      {"setup_compare", {{"sessionA", "A"}, {"sessionB", "B"}, {"x", 1}}, "unknown field `x`"},
      {"setup_compare",
       {{"sessionA", "A"}, {"sessionB", "A"}},
       "choose two distinct saved sessions"},
      {"setup_compare", {{"sessionA", "A"}, {"sessionB", "C"}}, "session not found"},
      {"setup_comparison_sessions", json::Value::object(), "game is required"},
      {"setup_comparison_sessions", nullptr, "game is required"},
      {"setup_comparison_sessions", {{"game", "GT7"}}, "unknown variant `GT7`, expected one of"},
      {"setup_comparison_sessions", {{"game", 7}}, "invalid type: integer `7`"},
  };
  for (const Case& c : cases) {
    const auto out = ask(c.method, c.params);
    ASSERT_EQ(out.kind, Kind::Error) << c.starts;
    // rfind with position 0 can only match at the start, so this is a prefix test; the rest of the
    // message may vary.
    EXPECT_EQ(out.error.rfind(c.starts, 0), 0u) << out.error;
  }
}

TEST_F(SetupCompareRequests, CandidateSessionsOfTheGivenGame) {
  const auto out = ask("setup_comparison_sessions", {{"game", "gt7"}});
  ASSERT_EQ(out.kind, Kind::Value) << out.error;
  EXPECT_EQ(out.value["truncated"], false);
  ASSERT_EQ(out.value["sessions"].size(), 2u);
  // B, stored with 2'000 against A's 1'000, is listed first although A was inserted first.
  EXPECT_EQ(out.value["sessions"][0]["sessionId"], "B");
  EXPECT_EQ(out.value["sessions"][0]["setupName"], "Setup sb");
  // Not the request-wide default game: acc has no candidates.
  const auto acc = ask("setup_comparison_sessions", {{"game", "acc"}});
  ASSERT_EQ(acc.kind, Kind::Value);
  EXPECT_TRUE(acc.value["sessions"].empty());
}

TEST_F(SetupCompareRequests, ParametersBeforeTheDatabase) {
  varnell_test::TempDir broken;
  std::filesystem::create_directory(broken / "gt7.db");  // cannot be opened
  EXPECT_EQ(bridge_call("setup_comparison_sessions", nullptr, broken.path(), {}).error,
            "game is required");
  EXPECT_EQ(bridge_call("setup_compare", {{"sessionA", "A"}}, broken.path(), {}).error,
            "missing field `sessionB`");
  const auto opened =
      bridge_call("setup_compare", {{"sessionA", "A"}, {"sessionB", "B"}}, broken.path(), {});
  ASSERT_EQ(opened.kind, Kind::Error);
  // The parameters are valid here, so the failure comes from opening the database. Its wording is
  // left open; the test only rules out the message about distinct sessions.
  EXPECT_NE(opened.error, "choose two distinct saved sessions");
}

}  // namespace
}  // namespace varnell_core::bridge
