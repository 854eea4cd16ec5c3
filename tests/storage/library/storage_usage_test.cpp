#include "storage/library/storage_usage.h"

#include <gtest/gtest.h>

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
  exec(db_, R"(INSERT INTO stored_laps(session_id,lap_id,lap,time_ms,valid,data,samples)
               VALUES ('a','1',1,1,1,'{}',zeroblob(100));
               PRAGMA foreign_keys=OFF; DROP TABLE saved_reference_laps; DROP TABLE stored_laps;)");
  EXPECT_EQ(storage_usage(db_), 700);
}

TEST_F(StorageUsage, CraftedSizesNeitherOverflowNorCostTheCount) {
  insert_session(db_, {.id = "a", .recording_bytes = std::numeric_limits<std::int64_t>::max()});
  insert_session(db_, {.id = "b", .recording_bytes = std::numeric_limits<std::int64_t>::max()});
  exec(db_, R"(INSERT INTO stored_laps(session_id,lap_id,lap,time_ms,valid,data,samples)
               VALUES ('a','1',1,1,1,'{}',zeroblob(10));)");
  const auto summary = storage_summary(db_);
  EXPECT_EQ(summary.sessions, 2);
  EXPECT_EQ(summary.bytes, std::numeric_limits<std::int64_t>::max());
}

}  // namespace
}  // namespace varnell_core::storage::library
