/*
 * Runs the setup requests against a database prepared for each test and follows a setup through
 * its life: saved from a session, declared for sessions, renamed, deleted and finally compared.
 * The fixture lets the tool create the database, fills it with sqlite3 and then sends each request
 * through a new process, so whatever a later step sees must have been stored on disk. request()
 * expects success and returns the answer, refused() expects exit code 1 and returns the error
 * text. The steps build on each other, so their order matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "json/json.h"
#include "support/paths.h"
#include "support/run_command.h"

namespace {

using nlohmann::json;
using varnell_test::run_command;
using varnell_test::run_devtools;
using varnell_test::TempDir;

// The eight setup requests from outside, on a "gt7.db" the program made and sqlite3 filled:
// own sessions "A" and "B" of car 24 at Spa with three laps each (no traces: pit status
// unknown), an imported session "I", and "M" at Monza.
class SetupRequestsCommand : public ::testing::Test {
 protected:
  TempDir dir;
  // The tool must open the database first, because the inserts need the tables it creates. A
  // failed assertion here keeps the test body from running on a half-filled database.
  void SetUp() override {
    ASSERT_EQ(run_devtools({"db", "open", "--data-dir", dir.path().string()}).exit_code, 0);
    std::string sql =
        "INSERT INTO sessions(id,started_ms,car_name,track_name,source,status,context) VALUES"
        "('A',1000,'Mazda RX-7','Spa','live','closed','" +
        context("gt7:track:spa") + "'),('B',2000,'Mazda RX-7','Spa','live','closed','" +
        context("gt7:track:spa") + "'),('I',3000,'Mazda RX-7','Spa','imported','closed','" +
        context("gt7:track:spa") + "'),('M',4000,'Mazda RX-7','Monza','live','closed','" +
        context("gt7:track:monza") + "');";
    // Counts on across both sessions, so "A" holds laps L1 to L3 and "B" L4 to L6 and no lap id
    // occurs twice. Both get the same three times, which is why the comparison later finds no
    // difference in lap time.
    int n = 0;
    for (const char* session : {"A", "B"})
      for (double t : {90000.0, 91000.0, 95000.0}) {
        ++n;
        const std::string lap = std::to_string(n);
        sql += "INSERT INTO stored_laps(session_id,lap_id,lap,time_ms,valid,data) VALUES('" +
               std::string(session) + "','L" + lap + "'," + lap + "," + std::to_string(t) +
               ",1,'{\"lapId\":\"L" + lap + "\",\"number\":" + lap +
               ",\"timeMs\":" + std::to_string(t) +
               ",\"estimated\":false,\"valid\":true,\"invalidReason\":null,"
               "\"fuelUsed\":null,\"avgSpeed\":0.0,\"maxSpeed\":0.0,\"fullThrottlePct\":0.0,"
               "\"brakingPct\":0.0,\"coastingPct\":0.0,\"offTrackEvents\":0,\"sectorTimes\":[],"
               "\"hasSamples\":false,\"hasTrace\":false,\"setup\":null,\"rewinds\":0,"
               "\"drift\":false}');";
      }
    // The SQL goes to sqlite3 as one argument with no shell between, so just SQL's own quoting
    // applies to it.
    const auto out = run_command({"/usr/bin/env", "sqlite3", (dir / "gt7.db").string(), sql});
    ASSERT_EQ(out.exit_code, 0) << out.err;
  }
  // The text is placed between single quotes in the SQL, so it must not contain one itself.
  static std::string context(const std::string& track) {
    return R"({"gameId":"gt7","carKey":"gt7:car:24","trackKey":")" + track +
           R"(","sessionType":"practice"})";
  }
  // A function that returns a value cannot use ASSERT, so a failed request is recorded here and
  // the parse of its output may then throw as well.
  json request(const std::string& method, const json& params) {
    const auto result =
        run_devtools({"request", method, params.dump(), "--data-dir", dir.path().string()});
    EXPECT_EQ(result.exit_code, 0) << method << " " << result.err;
    return json::parse(result.out);
  }
  std::string refused(const std::string& method, const json& params) {
    const auto result =
        run_devtools({"request", method, params.dump(), "--data-dir", dir.path().string()});
    EXPECT_EQ(result.exit_code, 1) << method << " " << result.out;
    return result.err;
  }
  // The blanks around the name and the key are there to be trimmed: " Setup A " must come back as
  // "Setup A" and " Camber " as "Camber". The innermost braces make one object inside a list, so
  // "parameters" is an array with a single entry.
  json save(const std::string& session, double camber, bool track_specific) {
    return request("setup_save",
                   {{"sessionId", session},
                    {"name", " Setup " + session + " "},
                    {"notes", ""},
                    {"trackSpecific", track_specific},
                    {"parameters", {{{"key", " Camber "}, {"value", camber}, {"unit", "deg"}}}}});
  }
};

TEST_F(SetupRequestsCommand, LibraryDeclarationsAndComparison) {
  EXPECT_EQ(request("setup_library", json::object()), json::array());
  const json a = save("A", -2, true);
  EXPECT_EQ(a["name"], "Setup A");
  EXPECT_EQ(a["parameters"], json::parse(R"([{"key":"Camber","unit":"deg","value":-2.0}])"));
  // A track-specific setup takes its track from the session it was saved from; with the flag off,
  // as for "B" below, the track stays null.
  EXPECT_EQ(a["trackKey"], "gt7:track:spa");
  const json b = save("B", -2.5, false);
  EXPECT_EQ(b["trackKey"], nullptr);
  // The one saved last comes first.
  EXPECT_EQ(request("setup_library", json::object()), json::array({b, a}));
  EXPECT_EQ(refused("setup_save", {{"sessionId", "I"}}), "error: missing field `name`\n");
  EXPECT_EQ(refused("setup_delete", json::object()), "error: setup not found\n");

  EXPECT_EQ(refused("setup_assign", {{"sessionId", "A"}, {"setupId", ""}}),
            "error: invalid setup ID\n");
  // The setup is bound to Spa and session "M" was driven at Monza. The car is the same, so it is
  // the layout that rules it out.
  EXPECT_EQ(refused("setup_assign", {{"sessionId", "M"}, {"setupId", a["id"]}}),
            "error: setup game, car or layout is incompatible\n");
  const json declared_a = request("setup_assign", {{"sessionId", "A"}, {"setupId", a["id"]}});
  EXPECT_EQ(declared_a["setup"], a);
  EXPECT_EQ(request("setup_assign", {{"sessionId", "B"}, {"setupId", b["id"]}})["setup"], b);
  // Asked in a new process, so the declaration must have been stored, not just answered.
  EXPECT_EQ(request("session_setup", {{"sessionId", "A"}}), declared_a);
  EXPECT_EQ(request("session_setup", {{"sessionId", "M"}}), nullptr);

  const json renamed = request("setup_update", {{"id", a["id"]}, {"name", "New"}, {"notes", "x"}});
  EXPECT_EQ(renamed["name"], "New");
  EXPECT_EQ(request("setup_delete", {{"id", a["id"]}}), nullptr);
  // The declaration keeps the setup as it was when assigned. Neither the new name nor the deletion
  // reaches it, so past sessions still tell what they were driven with.
  EXPECT_EQ(request("session_setup", {{"sessionId", "A"}})["setup"]["name"], "Setup A");

  const json sessions = request("setup_comparison_sessions", {{"game", "gt7"}});
  EXPECT_EQ(sessions["truncated"], false);
  // Of the four sessions just "A" and "B" have a declared setup; the imported one and "M" are not
  // offered.
  ASSERT_EQ(sessions["sessions"].size(), 2u);
  EXPECT_EQ(sessions["sessions"][0]["sessionId"], "B");
  EXPECT_EQ(sessions["sessions"][1]["setupName"], "Setup A");
  EXPECT_EQ(refused("setup_comparison_sessions", json::object()), "error: game is required\n");

  // Without traces every lap's pit status is unknown: excluded unless included.
  const json excluded = request("setup_compare", {{"sessionA", "A"}, {"sessionB", "B"}});
  // All three laps of the session are left out, so there is no best lap to compare and the delta
  // is null, not zero.
  EXPECT_EQ(excluded["a"]["exclusions"], json::parse(R"({"unknownPit":3})"));
  EXPECT_EQ(excluded["delta"]["bestLapMs"], nullptr);
  // The same request with its parameters by position; the third one, true, includes the laps of
  // unknown pit status.
  const json report = request("setup_compare", json::array({"A", "B", true}));
  // From 90000, 91000 and 95000: the mean is 276000 / 3 = 92000 and the middle value 91000. The
  // consistency is the standard deviation over all three laps: the squares of -2000, -1000 and
  // 3000 add up to 14000000, a third of that is 4666666.7, and its root is 2160.2469.
  EXPECT_EQ(report["a"]["averageMs"], 92000.0);
  EXPECT_EQ(report["a"]["medianMs"], 91000.0);
  EXPECT_NEAR(report["a"]["consistencyMs"].get<double>(), 2160.2469, 1e-3);
  EXPECT_EQ(report["delta"]["averageMs"], 0.0);
  // The delta is B minus A: -2.5 - (-2.0) = -0.5.
  EXPECT_EQ(report["differences"],
            json::parse(R"([{"a":{"key":"Camber","unit":"deg","value":-2.0},)"
                        R"("b":{"key":"Camber","unit":"deg","value":-2.5},"delta":-0.5,)"
                        R"("key":"Camber"}])"));
  EXPECT_EQ(refused("setup_compare", {{"sessionA", "A"}, {"sessionB", "A"}}),
            "error: choose two distinct saved sessions\n");
}

}  // namespace
