// Backups whose schema is a program: views, generated columns, endless recursive queries,
// values larger than anything the program writes, and a FIFO in place of the file. Every
// reader refuses them with the validation's texts, without growing or hanging.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "backup/database/backup_database.h"
#include "backup/database/backup_merge.h"
#include "backup/database/backup_validation.h"
#include "backup_fixtures.h"

namespace {

using namespace varnell_test::backup;
namespace backup = varnell_core::backup::database;
using varnell_test::TempDir;

constexpr const char* kEndless =
    "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM r) SELECT ";

// The step budget is what ends a reading; the clock only shows that it ends. Under the
// sanitizers on a loaded machine the budget's steps take some twenty seconds.
constexpr auto kEndsWellBefore = std::chrono::seconds(90);

void write_backup(const std::filesystem::path& file, const std::string& tamper_sql) {
  {
    auto db = open_db_file(file);
    add_session(db, "S1", 1000);
    add_lap(db, "S1", "L1", 1, 90000);
  }
  auto c = raw_open(file);
  exec(c, ("PRAGMA foreign_keys=OFF;" + tamper_sql).c_str());
}

struct Readers {
  std::string validate, sessions, count, merge;
};

Readers read_all(const TempDir& dir, const std::filesystem::path& file) {
  Readers out;
  auto valid = backup::validate_backup_database(file, 9);
  out.validate = valid ? "ok" : valid.error().message;
  auto db = backup::open_backup_database(file);
  if (!db) {
    out.sessions = varnell_core::storage::db::sql_error_text(std::move(db).error());
  } else {
    auto listed = backup::list_backup_sessions(*db);
    out.sessions = listed ? "ok" : listed.error().message;
  }
  auto counted = backup::count_backup_database(file);
  out.count =
      counted ? "ok" : varnell_core::storage::db::sql_error_text(std::move(counted).error());
  std::filesystem::create_directories(dir / "data");
  auto local = open_db_file(dir / "data" / "gt7.db");
  auto merged = backup::merge_backup_database(local, file, "0b1c2d3e-4f50-4617-8899-aabbccddeeff",
                                              {}, dir / "data" / "recordings");
  out.merge = merged ? "ok" : merged.error().message;
  return out;
}

// Regression: a view over an endless recursive query grew `backup sessions` without end
// and filled the temporary folder in `backup merge`; a generated column cost gigabytes in
// `backup validate`; each count of the backup's tables spent the whole step budget on such
// a view.
TEST(BackupHostileSchema, EveryReaderRefusesWhatIsNoPlainTable) {
  const std::string sessions_view =
      std::string("ALTER TABLE sessions RENAME TO s0; CREATE VIEW sessions AS ") + kEndless +
      "'S'||i AS id, i AS started_ms, 24 AS car_code, 'c' AS car_name, 't' AS track_name, "
      "'live' AS source FROM r;";
  const std::string generated_analysis =
      "CREATE TABLE l2(session_id TEXT, lap_id TEXT, lap INTEGER, time_ms REAL, valid INTEGER,"
      " data TEXT, samples BLOB, trace BLOB, analysis TEXT GENERATED ALWAYS AS "
      "(printf('%.*c', 1000000, 'x')) VIRTUAL);"
      "INSERT INTO l2(session_id,lap_id,lap,time_ms,valid,data) SELECT session_id,lap_id,lap,"
      "time_ms,valid,data FROM stored_laps; DROP TABLE stored_laps; ALTER TABLE l2 RENAME TO "
      "stored_laps;";
  const std::string events_view = std::string(
                                      "DROP TABLE session_events; CREATE VIEW "
                                      "session_events AS ") +
                                  kEndless +
                                  "'S1' AS session_id, i AS event_id, i AS at_ms, "
                                  "'{}' AS data FROM r;";
  const struct Case {
    const char* why;
    std::string sql;
    std::string expected;  // of every reader
  } cases[] = {
      {"sessions a view over an endless query", sessions_view,
       "backup database is missing table sessions"},
      {"a generated analysis column", generated_analysis,
       "backup database is missing stored_laps.analysis"},
      {"an optional table a view", events_view, "backup database is missing table session_events"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const auto file = dir / "backup.db";
    write_backup(file, c.sql);
    const auto started = std::chrono::steady_clock::now();
    const Readers r = read_all(dir, file);
    EXPECT_EQ(r.validate, c.expected) << c.why;
    EXPECT_EQ(r.sessions, c.expected) << c.why;
    EXPECT_EQ(r.count, c.expected) << c.why;
    EXPECT_EQ(r.merge, c.expected) << c.why;
    EXPECT_LT(std::chrono::steady_clock::now() - started, kEndsWellBefore) << c.why;
  }
}

// A value above the largest the program writes is "string or blob too big" wherever it is
// read; a reading stops after its share of steps.
TEST(BackupHostileSchema, ValuesAndStatementsAreBounded) {
  TempDir dir;
  const auto file = dir / "backup.db";
  write_backup(file, "UPDATE stored_laps SET trace=zeroblob(" +
                         std::to_string(backup::kMaxBackupValueBytes + 1) + ");");
  const Readers r = read_all(dir, file);
  // Refused by validation now, which read no trace and passed it on to a failing merge.
  EXPECT_EQ(r.validate, std::string(backup::kLapDataTooLarge) + "S1/L1");
  EXPECT_EQ(r.merge, "string or blob too big");

  const auto small = dir / "small.db";
  write_backup(small, "");
  auto db = backup::open_backup_database(small);
  ASSERT_TRUE(db);
  auto stmt = db->prepare(std::string(kEndless) + "count(*) FROM r");
  ASSERT_TRUE(stmt);
  const auto started = std::chrono::steady_clock::now();
  auto row = stmt->step();
  ASSERT_FALSE(row);
  EXPECT_EQ(row.error().message, "interrupted");
  EXPECT_LT(std::chrono::steady_clock::now() - started, kEndsWellBefore);
  EXPECT_EQ(backup::backup_read_steps(1'000'000),
            backup::kBackupStepBase + 32 * std::int64_t{1'000'000});
}

// Regression: a FIFO given as the backup file blocked validate and sessions in open().
TEST(BackupHostileSchema, AFifoIsRefusedAtOnce) {
  TempDir dir;
  const auto fifo = dir / "backup.db";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const Readers r = read_all(dir, fifo);
  EXPECT_EQ(r.validate, "invalid backup database: not a regular file");
  EXPECT_EQ(r.sessions, "not a regular file");
  EXPECT_EQ(r.merge, "not a regular file");
}

}  // namespace
