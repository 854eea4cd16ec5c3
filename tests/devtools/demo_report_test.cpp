/*
 * Checks the session_report request against two databases: one filled by the demo, one filled with
 * hand-written rows. Both tests write laps into a temporary data directory and then ask for the
 * report through the same helper. The demo's report is checked for shape and consistency, while
 * the hand-written laps have round numbers, so their report can be checked to the exact value.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "json/json.h"
#include "storage/db/db_test_support.h"
#include "support/paths.h"
#include "support/run_command.h"

namespace {

using nlohmann::json;

// Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failed run it
// returns a null value instead of parsing the output.
json report(const std::filesystem::path& dir, const std::string& session) {
  const auto result =
      varnell_test::run_devtools({"request", "session_report", json{{"sessionId", session}}.dump(),
                                  "--data-dir", dir.string()});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  return result.exit_code == 0 ? json::parse(result.out) : json();
}

// The report of the laps `demo --store` writes: four timed laps of one circuit with their
// traces, the analyses made as the live session makes them.
TEST(DevtoolsSessionReport, ADemoSession) {
  varnell_test::TempDir dir;
  const auto demo = varnell_test::run_devtools(
      {"demo", "--laps", "4", "--store", "--data-dir", dir.path().string()});
  ASSERT_EQ(demo.exit_code, 0) << demo.err;
  // The data directory is new, so the demo's session is the one to read from the table.
  auto db = varnell_test::db::raw_open(dir.path() / "gt7.db");
  const json r = report(dir.path(), varnell_test::db::one(db, "SELECT id FROM sessions"));
  EXPECT_EQ(r["notEnoughLaps"], false);
  EXPECT_EQ(r["lapsAnalysed"], 4);
  EXPECT_EQ(r["validLaps"], 4);
  ASSERT_GE(r["zones"].size(), 1u);
  EXPECT_EQ(r["zones"][0]["zone"], 1);
  EXPECT_FALSE(r["bestLap"].is_null());
  EXPECT_TRUE(r["theoreticalBestMs"].is_number());
  EXPECT_LE(r["theoreticalBestMs"].get<double>(), r["bestLap"]["timeMs"].get<double>());
  for (const json& lap : r["laps"]) EXPECT_TRUE(lap["lossMs"].is_number()) << lap.dump();
}

// A database written by another program (analyses put into stored_laps by hand): the report
// reads them as they are.
TEST(DevtoolsSessionReport, AnalysesWrittenFromOutside) {
  varnell_test::TempDir dir;
  // This run creates the database and its tables, which the raw inserts below need.
  ASSERT_EQ(varnell_test::run_devtools({"db", "open", "--data-dir", dir.path().string()}).exit_code,
            0);
  auto db = varnell_test::db::raw_open(dir.path() / "gt7.db");
  varnell_test::db::exec(db, "INSERT INTO sessions(id,started_ms) VALUES ('R',1767225600000)");
  // The zone's two positions agree: 2500 m of the 5000 m lap is the fraction 0.5.
  const json zone = {{"startM", 2500},       {"startFrac", 0.5},   {"endM", 2600},
                     {"minSpeedM", 2650},    {"entrySpeed", 80},   {"minSpeed", 25},
                     {"peakBrake", 90},      {"timeToPeakS", 0.3}, {"coastS", 0.1},
                     {"fullThrottleM", 2700}};
  const json channels = {"inputs.brake",  "inputs.throttle",      "inputs.steering",
                         "alerts.lockup", "tyres.fl.temperature", "tyres.fl.pressure",
                         "tyres.fl.wear", "brakes.fl.temperature"};
  for (int lap = 1; lap <= 3; ++lap) {
    // The three laps take 90,000, 91,000 and 92,000 ms.
    const double time = 89'000 + lap * 1'000;
    json splits = json::array();
    // 101 split times at an even pace: split k is k percent of the lap time, so lap 1 passes split
    // 50 at 45,000 ms.
    for (int k = 0; k <= 100; ++k) splits.push_back(time * k / 100);
    // The braces around `zone` make an array of one element, so each lap has a single braking
    // zone.
    const json analysis = {{"lap", lap},          {"timeMs", time},    {"valid", true},
                           {"lengthM", 5000},     {"braking", {zone}}, {"splits", splits},
                           {"channels", channels}};
    const json summary = {{"lapId", "lap-" + std::to_string(lap)},
                          {"number", lap},
                          {"timeMs", time},
                          {"estimated", false},
                          {"valid", true},
                          {"avgSpeed", 50},
                          {"maxSpeed", 80},
                          {"fullThrottlePct", 60},
                          {"brakingPct", 10},
                          {"coastingPct", 2},
                          {"offTrackEvents", 0},
                          {"sectorTimes", json::array()},
                          {"hasSamples", false}};
    ASSERT_TRUE(db.execute(
        "INSERT INTO stored_laps(session_id,lap_id,lap,time_ms,valid,data,analysis) "
        "VALUES ('R',?1,?2,?3,1,?4,?5)",
        summary["lapId"].get<std::string>(), lap, time, summary.dump(), analysis.dump()));
  }
  const json r = report(dir.path(), "R");
  EXPECT_EQ(r["validLaps"], 3);
  EXPECT_EQ(r["averageMs"], 91'000.0);
  // The population deviation of the three times: the square root of (1000² + 0 + 1000²) / 3.
  EXPECT_EQ(r["consistencyMs"], 816.496580927726);
  EXPECT_EQ(r["bestLap"]["lap"], 1);
  // Lap 1 is the fastest at every split, so the theoretical best is its own time.
  EXPECT_EQ(r["theoreticalBestMs"], 90'000.0);
  EXPECT_EQ(r["laps"][2]["lossMs"], 2'000.0);
  ASSERT_EQ(r["zones"].size(), 1u);
  // 51 percent of the lap: 0.51 × 90,000 for the best lap, and 0.51 × 91,000 − 45,900 = 510 for
  // the typical loss.
  EXPECT_EQ(r["zones"][0]["bestSectionMs"], 45'900.0);
  EXPECT_EQ(r["zones"][0]["typicalLossMs"], 510.0);
  // The entry speed of 80 m/s times 3.6.
  EXPECT_EQ(r["zones"][0]["typical"]["entryKmh"], 288.0);
  EXPECT_TRUE(r["zones"][0]["lockupLaps"].is_null());
  // The consistency finding gives the 816.5 ms in seconds, rounded to 0.82, and has neither a gain
  // nor a zone.
  EXPECT_EQ(r["findings"].dump(),
            R"([{"gainMs":510.0,"kind":"sectionLoss","values":{"bestLap":1.0},"zone":1},)"
            R"({"gainMs":null,"kind":"consistency","values":{"s":0.82},"zone":null}])");
  EXPECT_EQ(r["missing"], json::array());
}

}  // namespace
