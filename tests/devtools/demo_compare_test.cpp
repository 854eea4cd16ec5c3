/*
 * Tests saved reference laps and the lap comparison through the request command, on a database
 * that one demo run fills for the whole suite. Setup stores three laps, reads the session id
 * straight from the database and keeps the list of laps; the tests then name laps by their index
 * in that list. Each request is a separate run of the program, so anything it must remember has to
 * be in the database. The tests share that database, so a change made by one is seen by those that
 * run after it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "json/json.h"
#include "storage/db/db_test_support.h"
#include "support/paths.h"
#include "support/run_command.h"

namespace {

using nlohmann::json;

// Reference laps and the lap comparison from outside, on the laps `demo --store` writes:
// valid laps timed by the game in a session of a complete GT7 context.
class DevtoolsDemoCompare : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite, because driving and storing three laps for each
  // test would repeat the same work. The session id must be known before the laps can be listed.
  static void SetUpTestSuite() {
    dir_ = new varnell_test::TempDir;
    const auto result = varnell_test::run_devtools(
        {"demo", "--laps", "3", "--notices", "--store", "--data-dir", dir_->path().string()});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    auto db = varnell_test::db::raw_open(dir_->path() / "gt7.db");
    session_ = varnell_test::db::one(db, "SELECT id FROM sessions");
    laps_ = request("list_laps", {{"sessionId", session_}});
  }
  static void TearDownTestSuite() { delete dir_; }

  // Returns the parsed answer on success. When a failure is expected it returns stderr as a JSON
  // string instead, so callers can compare it directly with the full error line, newline included.
  static json request(const std::string& method, const json& params, int expected_exit = 0) {
    const auto result = varnell_test::run_devtools(
        {"request", method, params.dump(), "--data-dir", dir_->path().string()});
    EXPECT_EQ(result.exit_code, expected_exit) << method << " " << result.err;
    if (expected_exit != 0) return json(result.err);
    return json::parse(result.out);
  }
  // Names a lap by session and lap id, the form compare_laps takes as one side. The index counts
  // from zero, so pick(0) is lap 1.
  static json pick(int i) { return {{"sessionId", session_}, {"lapId", laps_[i]["lapId"]}}; }

  // Static, since the setup for the suite runs without a fixture object; a pointer, so that the
  // directory is made in the setup and deleted in the teardown.
  static inline varnell_test::TempDir* dir_ = nullptr;
  static inline std::string session_;
  static inline json laps_;
};

TEST_F(DevtoolsDemoCompare, SaveListRenameDeleteReferences) {
  ASSERT_EQ(laps_.size(), 3u);
  const json saved =
      request("save_reference_lap",
              {{"sessionId", session_}, {"lapId", laps_[1]["lapId"]}, {"name", "  Demo best  "}});
  // The blanks around the given name are trimmed before it is stored.
  EXPECT_EQ(saved["name"], "Demo best");
  EXPECT_EQ(saved["lap"], 2);
  EXPECT_EQ(saved["timeMs"], laps_[1]["timeMs"]);
  EXPECT_EQ(saved["carKey"], "gt7:car:210");
  EXPECT_TRUE(saved["trackKey"].get<std::string>().starts_with("gt7:track:"));
  EXPECT_FALSE(saved["carName"].get<std::string>().empty());
  EXPECT_EQ(saved["gameId"], "gt7");
  EXPECT_EQ(saved["contextOrigin"], "telemetry");
  EXPECT_TRUE(saved["driver"].is_null());
  EXPECT_EQ(saved["hasTrace"], true);

  const json again =
      request("save_reference_lap",
              {{"sessionId", session_}, {"lapId", laps_[1]["lapId"]}, {"name", "Renamed"}});
  // Saving the same lap again updates the existing reference: the id and creation time stay, and
  // the name is replaced.
  EXPECT_EQ(again["id"], saved["id"]);
  EXPECT_EQ(again["createdMs"], saved["createdMs"]);
  EXPECT_EQ(again["name"], "Renamed");

  EXPECT_EQ(
      request("save_reference_lap", {{"sessionId", session_}, {"lapId", "nope"}, {"name", "x"}}, 1),
      "error: stored lap not found\n");
  // The tab inside the name is a control character and is refused; the blanks at the ends of the
  // first name were not an error.
  EXPECT_EQ(request("save_reference_lap",
                    {{"sessionId", session_}, {"lapId", laps_[0]["lapId"]}, {"name", "a\tb"}}, 1),
            "error: reference name must be 1 to 120 characters without control characters\n");
  const json filter = {
      {"gameId", "gt7"}, {"carKey", "gt7:car:210"}, {"trackKey", saved["trackKey"]}};
  EXPECT_EQ(request("reference_laps", {{"filter", filter}}).size(), 1u);
  // A filter may give just some of its fields. Another car key matches nothing, and the answer is
  // an empty list, not an error.
  EXPECT_EQ(request("reference_laps", {{"filter", {{"carKey", "gt7:car:1"}}}}), json::array());
  EXPECT_EQ(request("reference_laps", json::object())[0]["name"], "Renamed");

  // Rows changed behind the program's back are refused on the next save.
  auto db = varnell_test::db::raw_open(dir_->path() / "gt7.db");
  // Marks lap 3 as estimated directly in its stored JSON. This stays in the shared database, so
  // other tests should not count on lap 3 being valid; the comparison test uses laps 1 and 2.
  varnell_test::db::exec(db,
                         "UPDATE stored_laps SET data=json_set(data,'$.estimated',json('true')) "
                         "WHERE lap=3");
  // The lap id is unchanged and the request is well formed, so the refusal shows that the stored
  // row is checked at the time of saving.
  EXPECT_EQ(request("save_reference_lap",
                    {{"sessionId", session_}, {"lapId", laps_[2]["lapId"]}, {"name", "x"}}, 1),
            "error: lap is not an official valid lap\n");

  EXPECT_EQ(request("rename_reference_lap", {{"id", saved["id"]}, {"name", "Third"}})["name"],
            "Third");
  EXPECT_EQ(request("rename_reference_lap", {{"id", "nope"}, {"name", "x"}}, 1),
            "error: saved reference not found\n");
  // Deleting an unknown id succeeds with null, unlike renaming one, which is an error.
  EXPECT_TRUE(request("delete_reference_lap", {{"id", "nope"}}).is_null());
  EXPECT_TRUE(request("delete_reference_lap", {{"id", saved["id"]}}).is_null());
  EXPECT_EQ(request("reference_laps", json::object()), json::array());
}

TEST_F(DevtoolsDemoCompare, CompareALapWithItselfAndWithAnother) {
  const json self = request("compare_laps", {{"a", pick(0)}, {"b", pick(0)}});
  ASSERT_EQ(self["points"].size(), 501u);
  // A lap against itself must give exactly zero at every point, so no tolerance is used.
  for (const json& point : self["points"]) EXPECT_EQ(point["deltaMs"], 0.0);
  EXPECT_EQ(self["lengthDiffPct"], 0.0);
  const json analyses = request("lap_analyses", {{"sessionId", session_}});
  // Makes sure there is at least one braking zone; with none, the loop over the zones would pass
  // without checking anything.
  ASSERT_FALSE(analyses[0]["braking"].empty());
  ASSERT_EQ(self["zones"].size(), analyses[0]["braking"].size());
  for (const json& zone : self["zones"]) {
    EXPECT_EQ(zone["a"], zone["b"]);
    EXPECT_EQ(zone["deltaMs"], 0.0);
  }
  EXPECT_EQ(self["contexts"][0]["session"]["id"], session_);

  const json two = request("compare_laps", {{"a", pick(0)}, {"b", pick(1)}});
  const double a = laps_[0]["timeMs"];
  const double b = laps_[1]["timeMs"];
  // Index 500 is the last of the 501 points, the finish, where the delta is the whole difference
  // in lap time. It is a minus b, so a positive value means lap a was slower: 61000 against 60500
  // gives 500.
  EXPECT_NEAR(two["points"][500]["deltaMs"].get<double>(), a - b, 1e-3);

  // Picks by number and time: strict below 0.5 ms.
  const json near = {{"sessionId", session_}, {"lap", 1}, {"timeMs", a + 0.4}};
  double half = a + 0.5;  // at least 0.5 ms off once rounded
  // The sum is rounded to a double and can land a hair under 0.5 ms from a, which would still
  // match. Moving to the next larger double puts the time on the refused side of the limit.
  if (half - a < 0.5) half = std::nextafter(half, INFINITY);
  const json far = {{"sessionId", session_}, {"lap", 1}, {"timeMs", half}};
  // 0.4 ms off still finds lap 1, and the zero delta against pick(0) shows it is the same lap.
  EXPECT_EQ(request("compare_laps", {{"a", near}, {"b", pick(0)}})["points"][500]["deltaMs"], 0.0);
  EXPECT_EQ(request("compare_laps", {{"a", far}, {"b", pick(0)}}, 1),
            "error: saved lap not found or ambiguous\n");
  // Lap numbers start at 1, so 0 is refused as an invalid selection before any search; the time
  // given is that of a real lap.
  EXPECT_EQ(
      request("compare_laps",
              {{"a", {{"sessionId", session_}, {"lap", 0}, {"timeMs", a}}}, {"b", pick(0)}}, 1),
      "error: invalid lap selection\n");
  // Passes an array of one element where an object with a and b is expected. The text must start
  // at 7, right after the seven characters of "error: ", and the rest of the message is left open.
  EXPECT_EQ(request("compare_laps", json::array({pick(0)}), 1)
                .get<std::string>()
                .find("invalid length 1"),
            7u);
}

}  // namespace
