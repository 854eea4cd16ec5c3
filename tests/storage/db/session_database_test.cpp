/*
 * Opens real files in temporary folders and checks what open_database and its reporting variant do
 * with new, current, older and newer databases. An older file is first copied beside itself under
 * a "pre-v9-" name and then upgraded to version 9 in one transaction, so a failure leaves the old
 * tables in place and the copy as well. Most tests build the old file through raw_open, let the
 * program open it, then compare rows, file names or bytes. The raw connection's scope ends before
 * the program opens the file, so that the fixture is complete and unlocked.
 */
#include "storage/db/session_database.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <regex>

#include "db_test_support.h"
#include "support/paths.h"
#include "support/run_command.h"

using namespace varnell_core::storage::db;
using namespace varnell_test::db;
using varnell_test::read_file;
using varnell_test::TempDir;

namespace {

// The sqlite3 shell of the Debian package (scripts/setup.sh installs it).
constexpr const char* kSqliteShell = "/usr/bin/sqlite3";

// Matches the prefix alone, so a copy with a wrong version or a malformed UUID is still counted.
// The names come sorted from file_names.
std::vector<std::string> safety_copies(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  for (const auto& n : file_names(dir))
    if (n.rfind("pre-v", 0) == 0) out.push_back(n);
  return out;
}

}  // namespace

TEST(OpenDatabase, FreshFileGetsTheWholeSchema) {
  TempDir dir;
  auto opened = open_database_reporting(dir / "gt7.db");
  ASSERT_TRUE(opened) << opened.error().message;
  EXPECT_FALSE(opened->report.upgraded_from);
  EXPECT_FALSE(opened->report.safety_copy);
  auto& db = opened->database;

  EXPECT_EQ(
      rows(db, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"),
      (std::vector<std::string>{"lap_rank_outbox", "lap_ranking_consents", "saved_reference_laps",
                                "schema_version", "session_events", "session_observations",
                                "session_setups", "sessions", "setup_library", "stored_laps"}));
  // SQLite creates the sqlite_autoindex entries itself for PRIMARY KEY and UNIQUE constraints, so
  // they are left out.
  EXPECT_EQ(
      rows(db,
           "SELECT name FROM sqlite_master WHERE type='index' AND name NOT LIKE "
           "'sqlite_autoindex%' ORDER BY name"),
      (std::vector<std::string>{"lap_rank_outbox_order", "session_events_session_time",
                                "sessions_context", "sessions_started", "stored_laps_session"}));
  EXPECT_EQ(one(db, "PRAGMA journal_mode"), "wal");
  // SQLite keeps this setting per connection and not in the file, so it has to be read from the
  // connection that the open returned.
  EXPECT_EQ(one(db, "PRAGMA foreign_keys"), "1");
  EXPECT_EQ(rows(db, "SELECT version FROM schema_version"), std::vector<std::string>{"9"});
  // The order is that of a new file. ALTER TABLE appends, so a file upgraded without
  // recording_bytes has that column after these others; SQL that must work on both has to name its
  // columns and not count them.
  EXPECT_EQ(one(db, "SELECT group_concat(name, ',') FROM pragma_table_info('sessions')"),
            "id,started_ms,ended_ms,car_code,car_name,category,track_name,source,recording_path,"
            "recording_bytes,title,notes,favorite,excluded_from_stats,captured_context,context,"
            "driver,origin,last_activity_ms,status");
  EXPECT_EQ(
      one(db, "SELECT group_concat(name, ',') FROM pragma_table_info('lap_ranking_consents')"),
      "driver_id,generation,enabled,revocation_pending,enabled_since_ms");
  EXPECT_TRUE(safety_copies(dir.path()).empty());
}

TEST(OpenDatabase, CurrentFileIsUsedUnchanged) {
  TempDir dir;
  ASSERT_TRUE(open_database(dir / "gt7.db"));
  const std::string before = read_file(dir / "gt7.db");
  for (int i = 0; i < 2; ++i) {
    auto opened = open_database_reporting(dir / "gt7.db");
    ASSERT_TRUE(opened);
    EXPECT_FALSE(opened->report.upgraded_from);
    EXPECT_FALSE(opened->report.safety_copy);
    // This counts rows written by INSERT, UPDATE or DELETE. It would miss a schema change, which
    // the comparison of the bytes below catches.
    EXPECT_EQ(opened->database.changes(), 0);
  }
  EXPECT_EQ(read_file(dir / "gt7.db"), before);
  EXPECT_TRUE(safety_copies(dir.path()).empty());
}

TEST(OpenDatabase, LegacyFileIsCopiedThenUpgradedWithoutLosingData) {
  TempDir dir;
  write_legacy_fixture(dir / "gt7.db");
  auto opened = open_database_reporting(dir / "gt7.db");
  ASSERT_TRUE(opened) << opened.error().message;
  // A file without a schema_version table counts as version 0. The optional holds that 0, which is
  // different from the empty optional of a file that needed no upgrade.
  EXPECT_EQ(opened->report.upgraded_from, 0);
  ASSERT_TRUE(opened->report.safety_copy);
  const auto copies = safety_copies(dir.path());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_TRUE(std::regex_match(copies[0], kSafetyCopy)) << copies[0];
  EXPECT_EQ(opened->report.safety_copy->filename().string(), copies[0]);
  auto& db = opened->database;

  // Sessions keep their end times; the orphan lap's session is created, closed at once.
  EXPECT_EQ(rows(db,
                 "SELECT id, started_ms, ended_ms, last_activity_ms, status, source FROM sessions "
                 "WHERE id<>'s-orphan' ORDER BY id"),
            (std::vector<std::string>{"s-closed|1000|5000|5000|closed|live",
                                      "s-open|2000|NULL|2000|open|live"}));
  // The fixture gives no start or end for this session, so the test compares its three times with
  // each other and not with fixed numbers.
  EXPECT_EQ(one(db,
                "SELECT started_ms=ended_ms AND ended_ms=last_activity_ms, status, car_name, "
                "track_name FROM sessions WHERE id='s-orphan'"),
            "1|closed||Unknown Track");
  // Every lap with a session arrives under its legacy id, with its blobs.
  EXPECT_EQ(
      rows(db,
           "SELECT session_id, lap_id, lap, time_ms, valid, json_extract(data,'$.lapId'), "
           "quote(samples), quote(trace), analysis FROM stored_laps ORDER BY session_id, lap_id"),
      (std::vector<std::string>{
          "s-closed|legacy:3:812.0|3|812.0|1|legacy:3:812.0|X'0102'|NULL|NULL",
          "s-closed|legacy:3:812.5|3|812.5|0|legacy:3:812.5|NULL|X'0304'|{\"zones\":[]}",
          "s-orphan|legacy:1:90000.25|1|90000.25|1|legacy:1:90000.25|NULL|NULL|NULL"}));
  // A legacy id joins the lap number and its time, so the two laps numbered 3 stay apart as
  // legacy:3:812.0 and legacy:3:812.5, and the samples and the trace each reach the lap with their
  // time. The upgrade adds lapId to the data and keeps the number.
  EXPECT_EQ(one(db,
                "SELECT json_extract(data,'$.number') FROM stored_laps WHERE "
                "lap_id='legacy:3:812.5'"),
            "3");
  EXPECT_EQ(one(db,
                "SELECT count(*) FROM sqlite_master WHERE name IN "
                "('laps','lap_samples','lap_traces')"),
            "0");
  EXPECT_EQ(one(db, "SELECT version FROM schema_version"), "9");

  // The copy is the file as it was.
  auto copy = raw_open(dir / copies[0]);
  // Four laps here against three in stored_laps: the lap without a session is not carried over,
  // and the copy is where it remains.
  EXPECT_EQ(one(copy, "SELECT count(*) FROM laps"), "4");
  // The missing version table shows that the copy was taken before the upgrade wrote anything.
  EXPECT_EQ(one(copy, "SELECT count(*) FROM sqlite_master WHERE name='schema_version'"), "0");

  // The next open finds version 9: no second copy.
  ASSERT_TRUE(open_database(dir / "gt7.db"));
  EXPECT_EQ(safety_copies(dir.path()).size(), 1u);
}

// Regression: without legacy laps, an upgrade used to leave every session 'open' with no
// activity, so the next writer start marked them all interrupted and moved their end time
// to their start time.
TEST(OpenDatabase, UpgradeWithoutLegacyLapsDerivesStatusFromTheEndTime) {
  TempDir dir;
  {
    auto c = raw_open(dir / "gt7.db");
    exec(c, kSessionsV1);
    exec(c, R"sql(
      CREATE TABLE schema_version (version INTEGER NOT NULL);
      INSERT INTO schema_version VALUES (5);
      ALTER TABLE sessions ADD COLUMN recording_bytes INTEGER;
      INSERT INTO sessions (id, started_ms, ended_ms) VALUES ('ended', 100, 900), ('running', 200, NULL);
    )sql");
  }
  auto opened = open_database_reporting(dir / "gt7.db");
  ASSERT_TRUE(opened) << opened.error().message;
  EXPECT_EQ(opened->report.upgraded_from, 5);
  // The added status column defaults to 'open', so 'ended' is closed only because its end time is
  // looked at. Its last activity becomes that end, 900; 'running' has no end and falls back to its
  // start, 200.
  EXPECT_EQ(rows(opened->database,
                 "SELECT id, ended_ms, last_activity_ms, status FROM sessions ORDER BY id"),
            (std::vector<std::string>{"ended|900|900|closed", "running|NULL|200|open"}));
}

TEST(OpenDatabase, UpgradeKeepsStatusAndActivityAFileAlreadyHad) {
  TempDir dir;
  {
    auto c = raw_open(dir / "gt7.db");
    exec(c, kSessionsV1);
    exec(c, R"sql(
      CREATE TABLE schema_version (version INTEGER NOT NULL);
      ALTER TABLE sessions ADD COLUMN last_activity_ms INTEGER;
      ALTER TABLE sessions ADD COLUMN status TEXT NOT NULL DEFAULT 'open';
      INSERT INTO sessions (id, started_ms, ended_ms, last_activity_ms, status)
        VALUES ('cut', 100, 150, 150, 'interrupted'), ('live', 200, NULL, 250, 'open');
    )sql");
  }
  auto opened = open_database_reporting(dir / "gt7.db");
  ASSERT_TRUE(opened) << opened.error().message;
  EXPECT_EQ(opened->report.upgraded_from, 0);  // an empty version table counts as 0
  // Deriving the values again would turn 'cut' into closed, since it has an end time, and move the
  // activity of 'live' from 250 back to its start at 200.
  EXPECT_EQ(rows(opened->database,
                 "SELECT id, ended_ms, last_activity_ms, status FROM sessions ORDER BY id"),
            (std::vector<std::string>{"cut|150|150|interrupted", "live|NULL|250|open"}));
}

TEST(OpenDatabase, UpgradeMeasuresRecordingsThatHaveNoSize) {
  TempDir dir;
  varnell_test::write_file(dir / "rec.gt7rec", std::string(1234, 'x'));
  {
    auto c = raw_open(dir / "gt7.db");
    exec(c, kSessionsV1);
    exec(c, R"sql(
      INSERT INTO sessions (id, started_ms) VALUES ('missing', 1), ('none', 2);
    )sql");
    auto s =
        c.execute("INSERT INTO sessions (id, started_ms, recording_path) VALUES ('present', 3, ?1)",
                  path_text(dir / "rec.gt7rec"));
    ASSERT_TRUE(s);
    exec(c, "UPDATE sessions SET recording_path='/nonexistent/x.gt7rec' WHERE id='missing'");
  }
  auto db = open_database(dir / "gt7.db");
  ASSERT_TRUE(db) << db.error().message;
  // A missing file and a session without a path both keep NULL and not 0, and neither stops the
  // upgrade. The size of 'present' is the 1234 bytes written above.
  EXPECT_EQ(rows(*db, "SELECT id, recording_bytes FROM sessions ORDER BY id"),
            (std::vector<std::string>{"missing|NULL", "none|NULL", "present|1234"}));
}

TEST(OpenDatabase, NewerFileIsRefusedAndLeftByteIdentical) {
  TempDir dir;
  {
    write_newer_fixture(dir / "gt7.db");
    auto c = raw_open(dir / "gt7.db");
    // The file must start outside WAL mode. Switching to WAL rewrites the file header, so an open
    // that configured the connection before checking the version would change the bytes compared
    // below.
    ASSERT_EQ(one(c, "PRAGMA journal_mode"), "delete");
  }
  const std::string before = read_file(dir / "gt7.db");
  for (int i = 0; i < 2; ++i) {
    auto opened = open_database(dir / "gt7.db");
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().kind, DbError::Kind::InvalidQuery);
    EXPECT_EQ(sql_error_text(opened.error()), "Query is not read-only");
  }
  auto in_dir = open_database_in(dir.path());
  ASSERT_FALSE(in_dir);
  EXPECT_EQ(in_dir.error().message, "Query is not read-only");
  EXPECT_EQ(read_file(dir / "gt7.db"), before);
  // No safety copy, -wal or -shm file may appear either, since a refused file is not upgraded.
  EXPECT_EQ(file_names(dir.path()), std::vector<std::string>{"gt7.db"});
}

TEST(OpenDatabase, FailedUpgradeRollsBackEverythingAndKeepsTheCopy) {
  TempDir dir;
  {
    auto c = raw_open(dir / "gt7.db");
    exec(c, kSessionsV1);
    exec(c, R"sql(
      INSERT INTO sessions (id, started_ms) VALUES ('a', 1);
      CREATE TABLE laps (session_id TEXT, lap INTEGER, time_ms REAL, valid INTEGER, data TEXT);
      INSERT INTO laps VALUES ('a', 1, 1000, 1, NULL);
    )sql");
  }
  auto opened = open_database(dir / "gt7.db");
  ASSERT_FALSE(opened);
  // The lap's NULL data breaks a constraint when it is moved to its new table, which comes after
  // the copy has been made.
  EXPECT_EQ(opened.error().code, SQLITE_CONSTRAINT);
  // The copy is a separate file, outside the transaction, so the rollback does not remove it.
  EXPECT_EQ(safety_copies(dir.path()).size(), 1u);
  auto c = raw_open(dir / "gt7.db");
  EXPECT_EQ(rows(c, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name"),
            (std::vector<std::string>{"laps", "sessions"}));
  // Nine is the column count of kSessionsV1. SQLite rolls back schema changes with the rest of a
  // transaction, so the added columns are gone too.
  EXPECT_EQ(one(c, "SELECT count(*) FROM pragma_table_info('sessions')"), "9");
}

TEST(OpenDatabase, MissingDataDirectoryFailsWithTheEngineText) {
  TempDir dir;
  // SQLite can create a missing file but not its folder, and the open does not create the folder
  // either.
  auto opened = open_database_in(dir / "absent");
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().message, "unable to open database file");
}

TEST(OpenDatabase, WrittenFilePassesTheShellsChecks) {
  TempDir dir;
  write_legacy_fixture(dir / "gt7.db");
  {
    auto db = open_database(dir / "gt7.db");
    ASSERT_TRUE(db);
    // The new row refers to a lap that came from the legacy tables, under its derived id.
    ASSERT_TRUE(
        db->execute("INSERT INTO saved_reference_laps(id,name,created_ms,session_id,lap_id) VALUES "
                    "(?1,?2,?3,?4,?5)",
                    "r1", "Best", std::int64_t{5}, "s-closed", "legacy:3:812.0"));
  }
  const auto out = varnell_test::run_command({kSqliteShell, (dir / "gt7.db").string(),
                                              "PRAGMA integrity_check; PRAGMA foreign_key_check;"});
  EXPECT_EQ(out.exit_code, 0) << out.err;
  // integrity_check prints ok when it finds nothing, and foreign_key_check prints one row per
  // violation, so a single line means that both found no problem.
  EXPECT_EQ(out.out, "ok\n");
}

TEST(OpenDatabase, UpgradeFillsEmptyContextsFromTheLegacyColumns) {
  TempDir dir;
  {
    auto c = raw_open(dir / "gt7.db");
    exec(c, kSessionsV1);
    exec(c, R"sql(
      ALTER TABLE sessions ADD COLUMN captured_context TEXT NOT NULL DEFAULT '{}';
      ALTER TABLE sessions ADD COLUMN context TEXT NOT NULL DEFAULT '{}';
      INSERT INTO sessions (id, started_ms, car_name, category, track_name)
        VALUES ('acc', 1, 'Ferrari 296 GT3', 'ACC', 'Spa'),
               ('unknown', 2, 'Some Car', NULL, 'Somewhere');
      INSERT INTO sessions (id, started_ms, car_name, category, captured_context, context)
        VALUES ('kept', 3, 'X', 'ACC', '{"gameId":"f1"}', '{"gameId":"f1","contextOrigin":"manual"}');
    )sql");
  }
  auto db = open_database(dir / "gt7.db");
  ASSERT_TRUE(db) << db.error().message;
  // 'acc' gets keys made from its category and lower-cased names, and both contexts become equal.
  // 'unknown' has no category, so it gets no keys. 'kept' already had contexts, which stay as they
  // were, so its two still differ.
  EXPECT_EQ(rows(*db,
                 "SELECT id, json_extract(context,'$.carKey'), json_extract(context,'$.trackKey'), "
                 "json_extract(context,'$.contextOrigin'), context=captured_context FROM sessions "
                 "ORDER BY id"),
            (std::vector<std::string>{"acc|acc:car:ferrari 296 gt3|acc:track:spa|legacy|1",
                                      "kept|NULL|NULL|manual|0", "unknown|NULL|NULL||1"}));
  EXPECT_EQ(one(*db, "SELECT captured_context FROM sessions WHERE id='kept'"),
            R"({"gameId":"f1"})");
  // The default context is written out in full, so the row is not picked up again.
  EXPECT_EQ(one(*db, "SELECT context<>'{}' FROM sessions WHERE id='unknown'"), "1");
}

// A legacy file whose upgrade fails on every open: a lap without its data.
void write_failing_legacy_fixture(const std::filesystem::path& path) {
  write_legacy_fixture(path);
  auto c = raw_open(path);
  // The fixture has four laps; this fifth one, with NULL data, makes the upgrade fail.
  exec(c, "INSERT INTO laps VALUES ('s-closed', 4, 900, 1, NULL)");
}

// Regression: every open of a file whose upgrade fails wrote another full copy, so a large
// database filled the disk within a day of requests.
TEST(OpenDatabase, AnUpgradeThatKeepsFailingLeavesOneSafetyCopy) {
  TempDir dir;
  write_failing_legacy_fixture(dir / "gt7.db");
  for (int i = 0; i < 5; ++i) {
    auto opened = open_database_reporting(dir / "gt7.db");
    ASSERT_FALSE(opened) << "the fixture must keep failing its upgrade";
  }
  const auto copies = safety_copies(dir.path());
  ASSERT_EQ(copies.size(), 1u);
  auto copy = raw_open(dir / copies[0]);
  // Four laps from the fixture and the one that fails.
  EXPECT_EQ(one(copy, "SELECT count(*) FROM laps"), "5");  // the file as it was
}

TEST(OpenDatabase, ChangedContentGetsItsOwnCopy) {
  TempDir dir;
  write_failing_legacy_fixture(dir / "gt7.db");
  // This failed open leaves the first copy behind.
  ASSERT_FALSE(open_database(dir / "gt7.db"));
  {
    auto c = raw_open(dir / "gt7.db");
    // The four laps of the fixture have data, so only the failing one goes. This makes the upgrade
    // possible and also changes the content, so the first copy no longer matches the file.
    exec(c, "DELETE FROM laps WHERE data IS NULL");
  }
  auto opened = open_database_reporting(dir / "gt7.db");
  ASSERT_TRUE(opened) << opened.error().message;
  EXPECT_FALSE(opened->report.safety_copy_reused);
  EXPECT_EQ(safety_copies(dir.path()).size(), 2u);
}

// Three processes opening one legacy file at once: one upgrades (one copy), the others wait
// for it and find the file current. Real processes, not threads.
TEST(OpenDatabase, ProcessesOpeningOneLegacyFileMakeOneCopy) {
  for (const bool failing : {false, true}) {
    TempDir dir;
    if (failing)
      write_failing_legacy_fixture(dir / "gt7.db");
    else
      write_legacy_fixture(dir / "gt7.db");
    std::vector<pid_t> children;
    for (int k = 0; k < 3; ++k) {
      const pid_t pid = ::fork();
      ASSERT_GE(pid, 0);
      // The child leaves through _exit, which skips destructors and exit handlers. A normal return
      // would carry on with the parent's test and destroy the parent's TempDir while the other
      // processes still use it.
      if (pid == 0) ::_exit(open_database(dir / "gt7.db") ? 0 : 1);
      children.push_back(pid);
    }
    for (const pid_t pid : children) {
      int status = 0;
      ASSERT_EQ(::waitpid(pid, &status, 0), pid);
      // A child killed by a signal has no exit code, so a crash is told apart from an open that
      // failed with 1.
      ASSERT_TRUE(WIFEXITED(status));
      // When the upgrade works, the processes that waited must succeed too. When it fails, each of
      // the three fails, and they still share one copy.
      EXPECT_EQ(WEXITSTATUS(status), failing ? 1 : 0);
    }
    EXPECT_EQ(safety_copies(dir.path()).size(), 1u) << (failing ? "failing" : "upgrading");
  }
}

// "gt7.db" as a link to another program's SQLite file: refused, and that file keeps its
// tables and its journal mode.
TEST(OpenDatabase, ADatabasePathThatIsALinkIsRefused) {
  TempDir dir;
  {
    auto other = raw_open(dir / "other.sqlite");
    exec(other, "CREATE TABLE mine (x INTEGER); INSERT INTO mine VALUES (1);");
  }
  const std::string before = read_file(dir / "other.sqlite");
  std::filesystem::create_directory(dir / "data");
  // The link sits in its own folder, so files that the open might leave beside the link are not
  // mixed up with files beside the target.
  std::filesystem::create_symlink(dir / "other.sqlite", dir / "data" / "gt7.db");
  auto opened = open_database_in(dir / "data");
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().message, "unable to open database file");
  EXPECT_EQ(read_file(dir / "other.sqlite"), before);
  // A -wal file beside the target would show that the link had been followed and the other
  // database opened in WAL mode.
  EXPECT_FALSE(std::filesystem::exists(dir / "other.sqlite-wal"));
}
