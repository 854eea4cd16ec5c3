/*
 * Checks the figure for the space taken by stored sessions: the recorded file sizes plus the
 * lengths of the samples, trace and analysis of each lap. storage_summary returns it together with
 * the number of sessions, storage_usage returns the figure alone. Sizes come from the rows, so no
 * recording file is needed. The last test compares the figure with an older way of counting, kept
 * here as a reference.
 */
#include "storage/library/storage_usage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "storage/db/db_test_support.h"
#include "storage/db/session_database.h"
#include "storage/db/session_fixtures.h"
#include "support/paths.h"

namespace varnell_core::storage::library {
namespace {

using varnell_test::db::exec;
using varnell_test::db::insert_session;

class StorageUsage : public ::testing::Test {
 protected:
  StorageUsage() : db_(db::open_database(dir_ / "gt7.db").value()) {}
  varnell_test::TempDir dir_;
  db::SessionDatabase db_;
};

TEST_F(StorageUsage, EmptyDatabaseIsZero) {
  const auto summary = storage_summary(db_);
  EXPECT_EQ(summary.sessions, 0);
  EXPECT_EQ(summary.bytes, 0);
}

TEST_F(StorageUsage, SumsRecordingsSamplesTracesAndAnalyses) {
  insert_session(db_, {.id = "a", .recording_bytes = 1'000});
  insert_session(db_, {.id = "b"});  // no recorded size
  // Both sessions have laps, and "b" has no recorded size, which counts as zero without losing its
  // laps. The analyses are 7 and 2 characters long, which gives the 9 in the sum below.
  exec(db_,
       R"(INSERT INTO stored_laps(session_id,lap_id,lap,time_ms,valid,data,samples,trace,analysis)
               VALUES ('a','1',1,1,1,'{}',zeroblob(100),zeroblob(20),'{"x":1}'),
                      ('a','2',2,1,1,'{}',NULL,zeroblob(30),NULL),
                      ('b','3',3,1,1,'{}',zeroblob(5),NULL,'{}'),
                      ('b','4',4,1,1,'{}',NULL,NULL,NULL);)");
  // 1000 + samples 105 + traces 50 + analyses 9: the trace without an analysis counts.
  const auto summary = storage_summary(db_);
  EXPECT_EQ(summary.sessions, 2);
  EXPECT_EQ(summary.bytes, 1'164);
  EXPECT_EQ(storage_usage(db_), 1'164);
}

TEST_F(StorageUsage, APartThatCannotBeReadCountsZero) {
  insert_session(db_, {.id = "a", .recording_bytes = 700});
  // Foreign keys are switched off so that the tables can be dropped whatever refers to them. The
  // 100 bytes of the lap vanish with its table, while the recorded size must still be counted.
  exec(db_, R"(INSERT INTO stored_laps(session_id,lap_id,lap,time_ms,valid,data,samples)
               VALUES ('a','1',1,1,1,'{}',zeroblob(100));
               PRAGMA foreign_keys=OFF; DROP TABLE saved_reference_laps; DROP TABLE stored_laps;)");
  EXPECT_EQ(storage_usage(db_), 700);
}

TEST_F(StorageUsage, CraftedSizesNeitherOverflowNorCostTheCount) {
  // Two sizes at the 64-bit maximum overflow on their own, and the lap adds 10 more. The sum has
  // to stop at the maximum, and the session count must not suffer.
  insert_session(db_, {.id = "a", .recording_bytes = std::numeric_limits<std::int64_t>::max()});
  insert_session(db_, {.id = "b", .recording_bytes = std::numeric_limits<std::int64_t>::max()});
  exec(db_, R"(INSERT INTO stored_laps(session_id,lap_id,lap,time_ms,valid,data,samples)
               VALUES ('a','1',1,1,1,'{}',zeroblob(10));)");
  const auto summary = storage_summary(db_);
  EXPECT_EQ(summary.sessions, 2);
  EXPECT_EQ(summary.bytes, std::numeric_limits<std::int64_t>::max());
}

// The figure as the two statements of the first release counted it: the oracle of the one
// scan that replaced them.
std::int64_t first_release_usage(db::Connection& c) {
  // Yields nothing if the statement cannot be prepared, fails, has no row or gives no integer. The
  // callers turn that into 0 for each part, so one unreadable table does not hide the others.
  auto single = [&](const char* sql) -> std::optional<std::int64_t> {
    auto statement = c.prepare(sql);
    if (!statement) return std::nullopt;
    auto row = statement->step();
    if (!row || !*row) return std::nullopt;
    auto value = statement->integer(0);
    if (!value) return std::nullopt;
    return *value;
  };
  // TOTAL adds in floating point and gives 0.0 for no rows, whereas SUM gives NULL there and needs
  // the COALESCE used below.
  std::int64_t bytes =
      single("SELECT CAST(TOTAL(recording_bytes) AS INTEGER) FROM sessions").value_or(0);
  bytes += single("SELECT COALESCE(SUM(LENGTH(samples)),0) FROM stored_laps").value_or(0);
  // The inner COALESCE calls work per lap: a trace of 30 bytes plus a NULL analysis would be NULL,
  // and SUM would skip the lap.
  bytes += single(
               "SELECT COALESCE(SUM(COALESCE(LENGTH(trace),0)+COALESCE(LENGTH(analysis),0)),0)"
               " FROM stored_laps")
               .value_or(0);
  return bytes;
}

// Laps as a crafted or older file may hold them; LENGTH counts characters of a text and the
// digits of a number, so the kinds of value matter as much as their sizes.
TEST_F(StorageUsage, OneScanCountsWhatTheFirstReleaseCounted) {
  struct Case {
    const char* laps;  // the VALUES rows of (lap_id, samples, trace, analysis)
    const char* why;
  };
  // Two worked cases: the analysis with three "é" has 11 characters in 14 bytes and counts 11; the
  // numbers 12345, -7.5 and 42 count 5, 4 and 2.
  const Case cases[] = {
      {"('1',NULL,NULL,NULL)", "nothing stored beside the summary"},
      {"('1',zeroblob(4096),zeroblob(900),'{\"a\":1}')", "all three parts"},
      {"('1',NULL,zeroblob(30),NULL),('2',zeroblob(7),NULL,'{}')", "parts missing apart"},
      {"('1',zeroblob(3),NULL,'{\"x\":\"\u00e9\u00e9\u00e9\"}')",
       "a multi-byte analysis counts characters, not bytes"},
      {"('1',12345,-7.5,42)", "numbers count the digits of their text"},
      {"('1','text in samples',x'00ff',x'')", "a text where a blob belongs, an empty blob"},
      {"('1',zeroblob(70000),zeroblob(70000),NULL)", "blobs spilling onto overflow pages"},
      {"('1',NULL,NULL,''),('2',x'',NULL,NULL),('3',NULL,zeroblob(2),NULL),('4',NULL,NULL,NULL)",
       "empty values are no NULLs, each part NULL on most laps"},
  };
  for (const Case& c : cases) {
    exec(db_, "DELETE FROM stored_laps; DELETE FROM sessions;");
    // The 250 bytes keep the figure above zero even when the laps add nothing.
    insert_session(db_, {.id = "a", .recording_bytes = 250});
    // SQLite names the columns of a VALUES list column1, column2 and so on. Each case can thus
    // give the four values that matter, and the SELECT fills in the rest.
    exec(db_, (std::string("INSERT INTO stored_laps(session_id,lap_id,lap,time_ms,valid,data,"
                           "samples,trace,analysis) SELECT 'a',column1,1,1,1,'{}',column2,"
                           "column3,column4 FROM (VALUES ") +
               c.laps + ")")
                  .c_str());
    EXPECT_EQ(storage_usage(db_), first_release_usage(db_)) << c.why;
    // Guards against a false match, since both ways of counting would also agree if each failed
    // and returned 0.
    EXPECT_GT(storage_usage(db_), 0) << c.why;
  }
}

}  // namespace
}  // namespace varnell_core::storage::library
