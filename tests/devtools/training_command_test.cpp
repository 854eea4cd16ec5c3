/*
 * Drives training goals through the command line, first by single requests and then by restoring a
 * backup. The request test fills a database from outside, creates a goal from its laps and follows
 * that goal through update, lookup and deletion. Every request is a separate run, so the data
 * directory is the only state carried from one step to the next. The restore test repeats one
 * command while changing the input file or the destination between runs, so the order of its steps
 * matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "devtools/sqlite_shell.h"
#include "json/json.h"
#include "support/paths.h"
#include "support/run_command.h"

namespace {

using nlohmann::json;
using varnell_test::read_file;
using varnell_test::run_command;
using varnell_test::run_devtools;
using varnell_test::TempDir;
using varnell_test::write_file;

using varnell_test::sqlite;

// "gt7.db" made by the program, session "R" and its three laps (90, 91, 92 s, one braking
// zone at half distance) written by sqlite3 with their analyses: the report's one zone
// finding is "sectionLoss" in zone 1, best lap lap-1.
void data_dir_with_three_laps(const std::filesystem::path& data) {
  std::filesystem::create_directories(data);
  // The program has to create the database first, since the inserts below rely on its tables.
  ASSERT_EQ(run_devtools({"db", "open", "--data-dir", data.string()}).exit_code, 0);
  std::string sql =
      "INSERT INTO sessions(id,started_ms,car_code,car_name,track_name,source,status) "
      "VALUES('R',1767225600000,24,'Mazda RX-7','Spa','live','closed');";
  for (int lap = 1; lap <= 3; ++lap) {
    const double time = 89'000 + lap * 1'000;
    json splits = json::array();
    // The 101 splits rise evenly from 0 to the lap time, so lap 1 reaches split 50 at 45,000 ms
    // and slower laps lose time uniformly.
    for (int k = 0; k <= 100; ++k) splits.push_back(time * k / 100);
    const json zone = {{"startM", 2500},    {"startFrac", 0.5},   {"endM", 2600},
                       {"minSpeedM", 2650}, {"entrySpeed", 80},   {"minSpeed", 25},
                       {"peakBrake", 90},   {"timeToPeakS", 0.3}, {"coastS", 0.1}};
    const json analysis = {{"lap", lap},      {"timeMs", time},    {"valid", true},
                           {"lengthM", 5000}, {"braking", {zone}}, {"splits", splits}};
    const std::string id = "lap-" + std::to_string(lap);
    const json summary = {
        {"lapId", id},        {"number", lap},         {"timeMs", time},
        {"estimated", false}, {"valid", true},         {"avgSpeed", 50},
        {"maxSpeed", 80},     {"fullThrottlePct", 60}, {"brakingPct", 10},
        {"coastingPct", 2},   {"offTrackEvents", 0},   {"sectorTimes", json::array()},
        {"hasSamples", false}};
    // The JSON goes into single-quoted SQL strings without escaping, which works because no value
    // here contains a single quote.
    sql +=
        "INSERT INTO stored_laps(session_id,lap_id,lap,time_ms,valid,data,analysis) VALUES('R','" +
        id + "'," + std::to_string(lap) + "," + std::to_string(time) + ",1,'" + summary.dump() +
        "','" + analysis.dump() + "');";
  }
  sqlite(data / "gt7.db", sql);
}

json training_request(const std::filesystem::path& data, const std::string& method,
                      const json& params) {
  const auto out = run_devtools({"request", method, params.dump(), "--data-dir", data.string()});
  // A failed request is recorded and yields a null value, so empty output is never parsed. A fatal
  // assertion cannot be used in a function that returns a value.
  EXPECT_EQ(out.exit_code, 0) << method << ": " << out.err;
  return out.exit_code == 0 ? json::parse(out.out) : json();
}

TEST(DevtoolsTraining, GoalRequestsOnADatabaseWrittenFromOutside) {
  TempDir dir;
  const auto data = dir / "data";
  data_dir_with_three_laps(data);
  const json params = {{"sessionId", "R"}, {"zone", 1}, {"exercise", "sectionLoss"}};
  const json goal = training_request(data, "training_goal_create", params);
  // The goal points at the best lap, 90,000 ms, and its fraction is the zone's start: 2,500 m of
  // 5,000 m is 0.5.
  EXPECT_EQ(goal["source"].dump(),
            R"({"fraction":0.5,"lap":1,"lapId":"lap-1","sessionId":"R","timeMs":90000.0})");
  EXPECT_EQ(goal["state"], "planned");
  EXPECT_EQ(goal["carName"], "Mazda RX-7");
  // Creating the same goal again must return the existing one, id and times included; the list
  // size of 1 further down confirms that no second was stored.
  EXPECT_EQ(training_request(data, "training_goal_create", params), goal);

  const std::string id = goal["id"];
  const json updated = training_request(data, "training_goal_update",
                                        {{"id", id}, {"state", "practicing"}, {"notes", "é"}});
  EXPECT_EQ(updated["state"], "practicing");
  EXPECT_EQ(updated["notes"], "é");
  EXPECT_EQ(updated["createdMs"], goal["createdMs"]);
  // One character more than 2,000 is refused with exit code 1.
  const auto too_long = run_devtools({"request", "training_goal_update",
                                      json{{"id", id}, {"notes", std::string(2001, 'x')}}.dump(),
                                      "--data-dir", data.string()});
  EXPECT_EQ(too_long.exit_code, 1);
  EXPECT_EQ(too_long.err, "error: notes are too long\n");

  // The laps have neither trace nor samples: no source to open.
  EXPECT_TRUE(training_request(data, "training_goal_source", {{"id", id}}).is_null());
  EXPECT_EQ(training_request(data, "training_goals", nullptr).size(), 1u);
  EXPECT_TRUE(training_request(data, "training_goal_delete", {{"id", id}}).is_null());
  // Deleting the last goal leaves a valid file with an empty list, not a missing file.
  EXPECT_EQ(read_file(data / "training.json"), R"({"version":1,"goals":[]})");
  const auto missing = run_devtools(
      {"request", "training_goal_delete", R"({"id":"x"})", "--data-dir", data.string()});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err, "error: goal not found\n");
}

// A backup's "training.json" with goals of sessions "OLD" (restored as "NEW") and "GONE".
std::string backup_goal(const std::string& id, const std::string& session, int zone) {
  // Only the id, session and zone vary, so two goals with the same session and zone are duplicates
  // under different ids.
  return R"({"id":")" + id + R"(","source":{"sessionId":")" + session +
         R"(","lapId":"L","lap":1,"timeMs":90000.0,"fraction":0.5},"context":{},)"
         R"("carName":"","trackName":"","zone":)" +
         std::to_string(zone) +
         R"(,"exercise":"brakeLater","state":"planned","notes":"","createdMs":1,"updatedMs":1})";
}

TEST(DevtoolsTraining, RestoreMergesABackupsGoals) {
  TempDir dir;
  const auto data = dir / "data";
  const auto file = (dir / "backup-training.json").string();
  write_file(file, R"({"version":1,"goals":[)" + backup_goal("a", "OLD", 1) + "," +
                       backup_goal("b", "GONE", 2) + "," + backup_goal("c", "GONE", 2) + "]}");
  const std::vector<std::string> args = {"training",  "restore", file,         "--backup-id", "B1",
                                         "--session", "OLD=NEW", "--data-dir", data.string()};
  const auto first = run_devtools(args);
  ASSERT_EQ(first.exit_code, 0) << first.err;
  // "b" and "c" differ in nothing but their id, so one of them is skipped: two added out of three.
  EXPECT_EQ(first.out, "{\"added\":2,\"skipped\":1}\n");
  const json stored = json::parse(read_file(data / "training.json"));
  EXPECT_EQ(stored["goals"][0]["source"]["sessionId"], "NEW");
  // "GONE" has no --session mapping, so its id is prefixed with the backup's id, which keeps it
  // apart from live sessions.
  EXPECT_EQ(stored["goals"][1]["source"]["sessionId"], "backup:B1:GONE");

  const auto again = run_devtools(args);
  ASSERT_EQ(again.exit_code, 0) << again.err;
  // Restoring the same backup again adds nothing: all three goals are recognised as already
  // present.
  EXPECT_EQ(again.out, "{\"added\":0,\"skipped\":3}\n");

  // A directory now stands where the restore expects a regular file, and it must refuse rather
  // than replace it.
  std::filesystem::remove(data / "training.bak1");
  std::filesystem::create_directory(data / "training.bak1");
  const auto refused = run_devtools(args);
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err,
            "error: training restore destination is not an owned regular file: training.bak1\n");

  // The directory is still in the way, yet the error is about the data, so the input is checked
  // before the destination.
  write_file(file, R"({"version":2,"goals":[]})");
  const auto invalid = run_devtools(args);
  EXPECT_EQ(invalid.exit_code, 1);
  EXPECT_EQ(invalid.err, "error: unsupported or invalid training data\n");
  // 2 << 20 is 2,097,152 bytes. Blanks alone are not valid JSON either, so the size must be
  // checked before parsing.
  write_file(file, std::string(2 << 20, ' '));
  EXPECT_EQ(run_devtools(args).err, "error: training data is too large\n");
  // Leaving out the required options is a usage error, 2, as opposed to 1 for refused data.
  EXPECT_EQ(run_devtools({"training", "restore", file}).exit_code, 2);
}

}  // namespace
