/*
 * Stores two laps in a temporary database and compares them through the compare_laps request. The
 * tests follow the order in which a request can fail: its parameters are checked first, then the
 * database is opened, then the laps are looked up. Each stage has its own error texts. The
 * fixture's laps differ in their channels and by one millisecond, so every pair in the answer
 * shows which side came from which lap.
 */
#include "bridge/comparison_requests.h"

#include <gtest/gtest.h>

#include <fstream>

#include "bridge/bridge.h"
#include "storage/db/db_test_support.h"
#include "storage/laps/lap_fixtures.h"
#include "storage/laps/stored_laps.h"

namespace varnell_core::bridge {
namespace {

using Kind = BridgeOutcome::Kind;
using namespace varnell_test::laps;

class CompareLaps : public ::testing::Test {
 protected:
  varnell_test::TempDir dir;
  void SetUp() override {
    // The connection closes when SetUp returns, before a request opens the database itself.
    auto db = open_db(dir.path());
    rankable_session(db, "s1");
    // Only lap "one" gets gear and throttle, so the second place of those pairs has nothing to
    // show.
    LapTrace geared = trace_of(200);
    geared.channels.push_back({"transmission.gear", std::vector<float>(200, 3.0f)});
    geared.channels.push_back({"inputs.throttle", std::vector<float>(200, 0.1f)});
    // The lap times are 10,000 plus the lap number: 10,001 ms for "one" and 10,002 ms for "two".
    for (const auto& [id, number, trace] :
         {std::tuple{"one", 1, geared}, std::tuple{"two", 2, trace_of(200)}})
      ASSERT_TRUE(storage::laps::store_lap(db, "s1", clean_lap(id, number, 10'000 + number), 1,
                                           std::nullopt,
                                           std::pair{trace, analysis::LapAnalysis{}}));
  }
  BridgeOutcome ask(const json::Value& params) {
    return bridge_call("compare_laps", params, dir.path(), CommandSink{});
  }
  static json::Value pick(std::string_view lap_id) {
    return {{"sessionId", "s1"}, {"lapId", lap_id}};
  }
};

TEST_F(CompareLaps, TheAnswer) {
  const auto answer = ask({{"a", pick("one")}, {"b", pick("two")}});
  ASSERT_EQ(answer.kind, Kind::Value) << answer.error;
  const json::Value& v = answer.value;
  const std::string text = json::dump(v);
  EXPECT_EQ(text.rfind("{\"contexts\":[{\"fuelAtFirstSample\":", 0), 0u);
  // The 200 samples of each lap are compared at 501 points, so the number of points does not
  // follow the number of samples.
  ASSERT_EQ(v["points"].size(), 501u);
  for (const auto& point : v["points"]) {
    EXPECT_EQ(point["gear"][0], 3.0);
    // A channel missing from a lap reads as null and not as zero, which would look like a real
    // gear.
    EXPECT_TRUE(point["gear"][1].is_null());
  }
  // The stored float 0.1f is written out as a double, hence the long decimal.
  EXPECT_EQ(json::dump(v["points"][7]["throttle"]), "[0.10000000149011612,null]");
  EXPECT_NE(text.find("{\"brake\":[null,null],\"deltaMs\":"), std::string::npos);
  // At the last point the delta is the whole difference of the lap times, first minus second:
  // 10,001 - 10,002 = -1.
  EXPECT_EQ(v["points"][500]["deltaMs"], -1.0);
  EXPECT_EQ(json::dump(v["timeMs"]), "[10001.0,10002.0]");
  EXPECT_TRUE(v["zones"].is_array());
  ASSERT_EQ(v["contexts"].size(), 2u);
  EXPECT_EQ(v["contexts"][1]["summary"]["lapId"], "two");
  EXPECT_EQ(v["contexts"][0]["session"]["id"], "s1");

  // The array form reads the same.
  const auto array = ask(json::Value::array({pick("one"), pick("two")}));
  ASSERT_EQ(array.kind, Kind::Value) << array.error;
  EXPECT_EQ(json::dump(array.value), text);
}

TEST_F(CompareLaps, ParameterRefusalsComeBeforeTheDatabase) {
  // A data directory that cannot be opened shows that the database was not reached.
  const std::filesystem::path nowhere = dir / "file";
  // A regular file stands where the data folder should be, so opening a database in it has to
  // fail.
  std::ofstream(nowhere) << "x";
  // With both laps missing, `a` is reported first. The array form takes exactly two items, and the
  // selection inside `a` refuses unknown fields just as the outer object does.
  const std::vector<std::pair<json::Value, std::string>> cases = {
      {{{"a", pick("one")}, {"b", pick("two")}, {"c", 1}}, "unknown field `c`"},
      {{{"b", pick("two")}}, "missing field `a`"},
      {json::Value::object(), "missing field `a`"},
      {{{"a", pick("one")}}, "missing field `b`"},
      {json::Value::array({pick("one")}), "invalid length 1"},
      {json::Value::array({pick("one"), pick("two"), pick("one")}), "invalid length 3"},
      {"x", "invalid type: string \"x\", expected struct ComparisonQuery"},
      {nullptr, "invalid type: null"},
      {{{"a", {{"sessionId", "s1"}, {"number", 1}}}, {"b", pick("two")}}, "unknown field `number`"},
  };
  for (const auto& [params, message] : cases) {
    const auto refused = bridge_call("compare_laps", params, nowhere, CommandSink{});
    ASSERT_EQ(refused.kind, Kind::Error) << json::dump(params);
    // A search and not an equality, because the full text may say more around the message.
    EXPECT_NE(refused.error.find(message), std::string::npos) << refused.error;
    EXPECT_EQ(refused.error.find(" at line "), std::string::npos);
  }
  // The counterpart: good parameters in the same folder get past the checks and fail later, with
  // an error that names no field.
  const auto valid = bridge_call(
      "compare_laps", json::Value{{"a", pick("one")}, {"b", pick("two")}}, nowhere, CommandSink{});
  ASSERT_EQ(valid.kind, Kind::Error);
  EXPECT_EQ(valid.error.find("field"), std::string::npos) << valid.error;
}

TEST_F(CompareLaps, LoaderTextsPassThrough) {
  // Lap 1 was stored with 10,001 ms. A time 0.5 ms away no longer matches it, while one 0.4 ms
  // away does.
  const json::Value by_number_far = {{"sessionId", "s1"}, {"lap", 1}, {"timeMs", 10'001.5}};
  const json::Value by_number_near = {{"sessionId", "s1"}, {"lap", 1}, {"timeMs", 10'001.4}};
  // Both sides resolve to lap "one" here, so comparing a lap with itself is allowed.
  EXPECT_EQ(ask({{"a", by_number_near}, {"b", pick("one")}}).kind, Kind::Value);
  // Lap "one" exists, but asking for it in session "zz" reports the session and not the lap. Lap
  // number 0 is refused as a selection, unlike an id that is merely unknown.
  const std::vector<std::pair<json::Value, std::string>> cases = {
      {{{"a", by_number_far}, {"b", pick("one")}}, "saved lap not found or ambiguous"},
      {{{"a", pick("one")}, {"b", {{"sessionId", "s1"}, {"lap", 0}}}}, "invalid lap selection"},
      {{{"a", pick("one")}, {"b", {{"sessionId", "zz"}, {"lapId", "one"}}}}, "session not found"},
      {{{"a", pick("gone")}, {"b", pick("one")}}, "saved lap not found"},
  };
  for (const auto& [params, message] : cases) {
    const auto refused = ask(params);
    ASSERT_EQ(refused.kind, Kind::Error);
    EXPECT_EQ(refused.error, message);
  }
}

}  // namespace
}  // namespace varnell_core::bridge
