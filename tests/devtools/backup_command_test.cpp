/*
 * Takes a small database through the backup commands: snapshot copies it, validate and sessions
 * read the copy, and merge brings it into another data directory twice. The snapshot command
 * prints the path of its file, and the later steps work on that path, so it must stay untouched
 * and in place until the second merge is done. Damage is therefore done to a separate copy.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "devtools/sqlite_shell.h"
#include "json/json.h"
#include "support/paths.h"
#include "support/run_command.h"

namespace {

using varnell_test::run_command;
using varnell_test::run_devtools;
using varnell_test::TempDir;

using varnell_test::sqlite;

// A data directory whose "gt7.db" the program made and sqlite3 filled.
void data_dir_with_recorded_session(const std::filesystem::path& data) {
  // Only the folder is made; a.gt7rec itself is not written, and the commands receive its path as
  // text.
  std::filesystem::create_directories(data / "recordings");
  // Opening the database first creates the tables that the INSERT statements need. The ASSERT
  // macro returns from the function, which is why this helper has to return void.
  ASSERT_EQ(run_devtools({"db", "open", "--data-dir", data.string()}).exit_code, 0);
  const auto recording = (data / "recordings" / "a.gt7rec").string();
  // The lap's columns and its JSON payload must agree (lap L1, number 1, 90000 ms), because
  // validate compares them. S1 has a recording path and S2 has NULL, so both cases go through the
  // snapshot.
  sqlite(data / "gt7.db",
         "INSERT INTO sessions(id,started_ms,car_code,car_name,track_name,source,"
         "recording_path,status) VALUES('S1',1000,24,'Mazda RX-7','Spa','live','" +
             recording +
             "','closed'),('S2',2000,7,'Other','Monza','live',NULL,'closed');"
             "INSERT INTO stored_laps(session_id,lap_id,lap,time_ms,valid,data) VALUES('S1','L1',"
             "1,90000,1,'{\"lapId\":\"L1\",\"number\":1,\"timeMs\":90000.0,\"estimated\":false,"
             "\"valid\":true,\"invalidReason\":null,\"fuelUsed\":null,\"avgSpeed\":0.0,"
             "\"maxSpeed\":0.0,\"fullThrottlePct\":0.0,\"brakingPct\":0.0,\"coastingPct\":0.0,"
             "\"offTrackEvents\":0,\"sectorTimes\":[],\"hasSamples\":false,\"hasTrace\":false,"
             "\"setup\":null,\"rewinds\":0,\"drift\":false}');");
}

TEST(BackupCommand, SnapshotValidateSessionsAndMergeTwice) {
  TempDir dir;
  const auto data = dir / "data";
  data_dir_with_recorded_session(data);
  const auto recording = (data / "recordings" / "a.gt7rec").string();

  // The --export pair reads local path = name in the archive; --restored in the merge below has
  // the two sides the other way round.
  const auto snap = run_devtools({"backup", "snapshot", "--export",
                                  recording + "=recordings/a.gt7rec", "--data-dir", data.string()});
  ASSERT_EQ(snap.exit_code, 0) << snap.err;
  const auto answer = varnell_core::json::Value::parse(snap.out);
  const std::string path = answer["path"];
  EXPECT_NE(snap.out.find(R"("counts":{"setups":0,"sessions":2,"laps":1,"references":0,)"
                          R"("events":0,"recordings":1,"dashboards":0,"tracks":0,"versions":0,)"
                          R"("settings":false}})"),
            std::string::npos)
      << snap.out;

  const auto valid = run_devtools({"backup", "validate", path, "--schema", "9"});
  EXPECT_EQ(valid.exit_code, 0) << valid.err;
  EXPECT_EQ(valid.out, "null\n");

  const auto sessions = run_devtools({"backup", "sessions", path});
  EXPECT_EQ(sessions.out, R"({"S1":{"carCode":24,"source":"live","startedMs":1000},)"
                          R"("S2":{"carCode":7,"source":"live","startedMs":2000}})"
                          "\n");

  const auto crafted = dir / "crafted.db";
  std::filesystem::copy_file(path, crafted);
  // Each crafted state has one thing wrong, so the message shows which check refused it. Here only
  // the version differs from --schema.
  sqlite(crafted, "UPDATE schema_version SET version=8");
  const auto refused = run_devtools({"backup", "validate", crafted.string(), "--schema", "9"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err, "error: backup schema manifest says 9, database contains 8\n");
  // The version goes back to 9 so that validation gets as far as the laps, where the column now
  // says 90000.5 and the payload still 90000.0.
  sqlite(crafted, "UPDATE stored_laps SET time_ms=90000.5; UPDATE schema_version SET version=9");
  EXPECT_EQ(run_devtools({"backup", "validate", crafted.string(), "--schema", "9"}).err,
            "error: stored lap payload identity does not match its database key: L1\n");

  // This profile has no gt7.db and db open is not run on it, so the first merge has to cope with a
  // missing database.
  const auto empty = dir / "empty";
  std::filesystem::create_directories(empty / "recordings");
  const std::vector<std::string> merge = {
      "backup",
      "merge",
      path,
      "--backup-id",
      "b-1",
      "--restored",
      "recordings/a.gt7rec=" + (empty / "recordings" / "a.gt7rec").string(),
      "--data-dir",
      empty.string()};
  const auto first = run_devtools(merge);
  ASSERT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(first.out,
            R"({"eventsAdded":0,"lapsAdded":1,"referencesAdded":0,"sessionIds":{"S1":"S1",)"
            R"("S2":"S2"},"sessionsAdded":2,"setupsAdded":0,"skipped":0})"
            "\n");
  // The same backup again adds nothing: the 2 sessions and 1 lap of the first run are now the 3
  // skipped.
  const auto second = run_devtools(merge);
  EXPECT_EQ(second.out,
            R"({"eventsAdded":0,"lapsAdded":0,"referencesAdded":0,"sessionIds":{"S1":"S1",)"
            R"("S2":"S2"},"sessionsAdded":0,"setupsAdded":0,"skipped":3})"
            "\n");
  // With the snapshot gone, the listing below can only come from the merged database.
  std::filesystem::remove(path);

  const auto listed = run_devtools({"request", "list_sessions", "--data-dir", empty.string()});
  ASSERT_EQ(listed.exit_code, 0) << listed.err;
  EXPECT_NE(listed.out.find("\"S1\""), std::string::npos) << listed.out;
  EXPECT_NE(listed.out.find("\"S2\""), std::string::npos) << listed.out;
}

TEST(BackupCommand, RefusalsAndBadArguments) {
  TempDir dir;
  const auto missing = run_devtools({"backup", "sessions", (dir / "none.db").string()});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err, "error: unable to open database file\n");
  // x.db does not exist, yet the code is 2 and not 1: missing options are reported before the file
  // matters.
  EXPECT_EQ(run_devtools({"backup", "validate", "x.db"}).exit_code, 2);
  EXPECT_EQ(run_devtools({"backup", "merge", "x.db"}).exit_code, 2);
  EXPECT_EQ(run_devtools({"backup", "fly"}).exit_code, 2);
  const auto relative = run_devtools({"backup", "snapshot", "--data-dir", "rel"});
  EXPECT_EQ(relative.err, "error: data directory must be an absolute path\n");
}

}  // namespace
