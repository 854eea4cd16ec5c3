/*
 * Exercises the two ways a stored session goes away: deletion by id and retention by age. Both
 * remove the database rows and then try to remove the recording file, and a file that cannot or
 * must not be removed costs a warning, not the deletion. Deletion by id takes a session in
 * whatever state it is, while retention spares several kinds. The tests work on a real database
 * file and real folders in a temporary directory, and read the outcome from row counts, the file
 * system and captured log messages.
 */
#include "storage/library/session_delete.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "log/log.h"
#include "storage/db/db_test_support.h"
#include "storage/db/session_database.h"
#include "storage/db/session_fixtures.h"
#include "storage/library/recording_path.h"
#include "support/paths.h"
#include "util/clock.h"

namespace varnell_core::storage::library {
namespace {

using varnell_test::db::exec;
using varnell_test::db::insert_session;
using varnell_test::db::one;
using varnell_test::db::SessionRow;

// Milliseconds: 24 * 3,600 * 1,000. The 64-bit type matters, as 40 days are 3,456,000,000 ms, more
// than a 32-bit int holds.
constexpr std::int64_t kDay = 86'400'000;
constexpr std::string_view kTarget = "varnell_core::storage::library";

class SessionDelete : public ::testing::Test {
 protected:
  // The database file lives in dir_, so dir_ has to stay declared before db_: members are built in
  // that order and destroyed in reverse.
  SessionDelete() : db_(db::open_database(dir_ / "gt7.db").value()) {}

  // A session with a lap, a saved reference of it, an event, an observation, a declared
  // setup and an outbox row.
  void with_dependants(const std::string& id) {
    insert_session(db_, {.id = id});
    // A failed ASSERT in this helper leaves the helper but not the calling test, so callers should
    // check counts() before they go on. The session goes in first, because the other rows refer to
    // it.
    ASSERT_TRUE(
        db_.execute("INSERT INTO stored_laps(session_id,lap_id,lap,time_ms,valid,data) VALUES "
                    "(?1,'lap',1,90000,1,'{}')",
                    id));
    // Refers to the lap inserted just above by session and lap id. The number ?1 lets one bound id
    // serve twice.
    ASSERT_TRUE(
        db_.execute("INSERT INTO saved_reference_laps VALUES ('ref-'||?1,'Best',1,?1,'lap')", id));
    ASSERT_TRUE(db_.execute("INSERT INTO session_events VALUES (?1,'e1',1,'{}')", id));
    ASSERT_TRUE(db_.execute("INSERT INTO session_observations VALUES (?1,'{}')", id));
    ASSERT_TRUE(db_.execute("INSERT INTO session_setups VALUES (?1,'{}')", id));
    ASSERT_TRUE(db_.execute("INSERT INTO lap_rank_outbox VALUES (7,1,?1,'lap',1,'{}')", id));
  }
  std::string counts(const std::string& id) {
    // One digit per table in the order of the list, so "0000001" means that just the outbox row is
    // left. The positions can be read this way as long as no table holds more than nine rows of
    // the session.
    std::string out;
    for (const char* table :
         {"sessions WHERE id", "stored_laps WHERE session_id",
          "saved_reference_laps WHERE session_id", "session_events WHERE session_id",
          "session_observations WHERE session_id", "session_setups WHERE session_id",
          "lap_rank_outbox WHERE source_session_id"})
      out += one(db_, std::string("SELECT count(*) FROM ") + table + "='" + id + "'");
    return out;
  }
  std::filesystem::path recordings() const { return recordings_folder(dir_.path()); }

  varnell_test::TempDir dir_;
  db::SessionDatabase db_;
};

TEST_F(SessionDelete, DependantsGoWithTheSessionOutboxRowsStay) {
  with_dependants("s1");
  with_dependants("s2");
  ASSERT_EQ(counts("s1"), "1111111");
  // The second session has the same kinds of rows and shows that the deletion is limited to the
  // given id.
  ASSERT_TRUE(delete_stored_session(db_, recordings(), "s1"));
  EXPECT_EQ(counts("s1"), "0000001");
  EXPECT_EQ(counts("s2"), "1111111");
  EXPECT_TRUE(delete_stored_session(db_, recordings(), "s1")) << "again: nothing, no error";
  EXPECT_TRUE(delete_stored_session(db_, recordings(), "never"));
}

TEST_F(SessionDelete, OpenSessionsAreDeletedToo) {
  // Retention spares an open session, but an explicit deletion by id does not.
  insert_session(db_, {.id = "live", .status = "open"});
  ASSERT_TRUE(delete_stored_session(db_, recordings(), "live"));
  EXPECT_EQ(one(db_, "SELECT count(*) FROM sessions"), "0");
}

TEST_F(SessionDelete, RemovesOnlyRecordingsInsideTheRecordingsFolder) {
  const auto inside = recordings() / "session-1.gt7rec";
  const auto nested = recordings() / "old" / "session-2.gt7rec";
  const auto outside = dir_ / "precious.txt";
  for (const auto& file : {inside, nested, outside}) varnell_test::write_file(file, "data");
  struct Case {
    std::string path;
    bool removable;
    const char* reason;  // the warning's reason, or "" for none
  };
  // The order matters: the second case empties the folder "old", which the last case then names as
  // a recording. A plain std::filesystem::remove would delete an empty folder, so "Is a directory"
  // shows that folders are refused even then.
  const Case cases[] = {
      {inside.string(), true, ""},
      {nested.string(), true, ""},
      {outside.string(), false, "the path lies outside the recordings folder"},
      {(recordings() / ".." / "precious.txt").string(), false,
       "the path lies outside the recordings folder"},
      {"precious.txt", false, "the path lies outside the recordings folder"},
      {(recordings() / "gone.gt7rec").string(), false, "No such file or directory"},
      {(recordings() / "old").string(), false, "Is a directory"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string id = "s" + std::to_string(n++);
    insert_session(db_, {.id = id, .recording_path = c.path});
    // A new capture for each case, so that the warning count below belongs to this deletion alone.
    log::Capture capture;
    // The deletion succeeds in the failing cases too: the row is gone although its file could not
    // be removed.
    ASSERT_TRUE(delete_stored_session(db_, recordings(), id)) << c.path;
    EXPECT_EQ(one(db_, "SELECT count(*) FROM sessions WHERE id='" + id + "'"), "0");
    const auto warnings = capture.messages(kTarget, log::Level::Warn);
    if (*c.reason == '\0') {
      EXPECT_TRUE(warnings.empty()) << c.path;
      EXPECT_FALSE(std::filesystem::exists(c.path)) << c.path;
    } else {
      ASSERT_EQ(warnings.size(), 1u) << c.path;
      // The whole message is compared, which also pins that it does not contain the path.
      EXPECT_EQ(warnings[0], std::string("could not remove session recording: ") + c.reason);
    }
  }
  EXPECT_TRUE(std::filesystem::exists(outside));
  // Still there although it is empty by now.
  EXPECT_TRUE(std::filesystem::is_directory(recordings() / "old"));

  // No path, no file and no warning.
  insert_session(db_, {.id = "none"});
  log::Capture capture;
  ASSERT_TRUE(delete_stored_session(db_, recordings(), "none"));
  EXPECT_TRUE(capture.messages(kTarget, log::Level::Warn).empty());
}

TEST_F(SessionDelete, AFolderLinkInsideRecordingsIsNotFollowed) {
  const auto target = dir_ / "elsewhere";
  varnell_test::write_file(target / "keep.txt", "data");
  // The parent folder must exist before a link can be created in it.
  std::filesystem::create_directories(recordings());
  std::filesystem::create_directory_symlink(target, recordings() / "link");
  // Textually this path lies inside the recordings folder, so a check of the text lets it through.
  // The refusal has to come from looking at the folders on disk.
  insert_session(db_, {.id = "s", .recording_path = (recordings() / "link" / "keep.txt").string()});
  log::Capture capture;
  ASSERT_TRUE(delete_stored_session(db_, recordings(), "s"));
  EXPECT_TRUE(std::filesystem::exists(target / "keep.txt"));
  EXPECT_EQ(capture.messages(kTarget, log::Level::Warn),
            std::vector<std::string>{
                "could not remove session recording: a folder of the path is a symbolic link"});
}

// Regression: with `recordings` itself a link, the deletion and the retention removed the
// file the link led to, outside the data directory.
TEST_F(SessionDelete, ALinkedRecordingsFolderIsNeverFollowed) {
  const auto outside = dir_ / "elsewhere";
  varnell_test::write_file(outside / "keep.gt7rec", "data");
  const auto keep = outside / "keep.gt7rec";
  // The stored text is the same in each case; what it leads to depends on what prepare() puts in
  // place of the folder.
  const auto path = (recordings() / "keep.gt7rec").string();
  struct Case {
    const char* why;
    std::function<void()> prepare;  // makes `recordings` lead to `outside`
    bool retention;
  };
  const auto link_folder = [&] {
    // From the second case on, this meets the link left by the case before. remove_all deletes the
    // link itself and does not descend into its target, so the file to keep survives the
    // preparation.
    std::filesystem::remove_all(recordings());
    std::filesystem::create_directory_symlink(outside, recordings());
  };
  // A real folder when the row is written, swapped for a link before the removal.
  const auto swap_folder = [&] {
    std::filesystem::remove_all(recordings());
    std::filesystem::create_directories(recordings());
    std::filesystem::remove(recordings());
    std::filesystem::create_directory_symlink(outside, recordings());
  };
  const Case cases[] = {
      {"delete, linked folder", link_folder, false},
      {"retention, linked folder", link_folder, true},
      {"delete, folder swapped for a link", swap_folder, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    c.prepare();
    const std::string id = "s" + std::to_string(n++);
    // Started 40 days ago, hence past the 30 days given to the retention below. Deletion by id
    // does not depend on the date.
    insert_session(
        db_, {.id = id, .started_ms = util::now_unix_ms() - 40 * kDay, .recording_path = path});
    log::Capture capture;
    if (c.retention) {
      // The result counts sessions, not files: it is 1 although the recording stays. Earlier cases
      // have already removed their own rows.
      ASSERT_EQ(delete_expired_sessions(db_, recordings(), 30).value(), 1) << c.why;
    } else {
      ASSERT_TRUE(delete_stored_session(db_, recordings(), id)) << c.why;
    }
    EXPECT_TRUE(std::filesystem::exists(keep)) << c.why;
    EXPECT_EQ(capture.messages(kTarget, log::Level::Warn),
              std::vector<std::string>{
                  "could not remove session recording: a folder of the path is a symbolic link"})
        << c.why;
  }
}

TEST_F(SessionDelete, RetentionKeepsWhatIsWorthKeeping) {
  // Of the rows with this start, "closed" and "interrupted" are the two that may go. Each of the
  // others has one trait that protects it: favourite, imported, still open, or the source of a
  // saved reference lap.
  const std::int64_t old = util::now_unix_ms() - 40 * kDay;
  const auto file = recordings() / "closed.gt7rec";
  varnell_test::write_file(file, "data");
  insert_session(db_, {.id = "closed", .started_ms = old, .recording_path = file.string()});
  insert_session(db_, {.id = "interrupted", .started_ms = old, .status = "interrupted"});
  insert_session(db_, {.id = "favourite", .started_ms = old, .favorite = true});
  insert_session(db_, {.id = "imported", .started_ms = old, .source = "imported"});
  insert_session(db_, {.id = "open", .started_ms = old, .status = "open"});
  insert_session(db_, {.id = "recent", .started_ms = util::now_unix_ms() - 20 * kDay});
  insert_session(db_, {.id = "referenced", .started_ms = old});
  // The exclusion from the statistics is set on "closed" to show that it does not protect a
  // session.
  exec(db_, R"(INSERT INTO stored_laps(session_id,lap_id,lap,time_ms,valid,data)
               VALUES ('referenced','lap',1,90000,1,'{}');
               INSERT INTO saved_reference_laps VALUES ('r','Best',1,'referenced','lap');
               UPDATE sessions SET excluded_from_stats=1 WHERE id='closed';)");

  // Zero days switches the retention off; it does not mean that everything older than now expires.
  EXPECT_EQ(delete_expired_sessions(db_, recordings(), 0).value(), 0);
  EXPECT_EQ(one(db_, "SELECT count(*) FROM sessions"), "7");

  EXPECT_EQ(delete_expired_sessions(db_, recordings(), 30).value(), 2);
  EXPECT_EQ(varnell_test::db::rows(db_, "SELECT id FROM sessions ORDER BY id"),
            (std::vector<std::string>{"favourite", "imported", "open", "recent", "referenced"}));
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_EQ(delete_expired_sessions(db_, recordings(), 30).value(), 0);
  // The largest 32-bit day count times 86,400,000 is about 3.7e17 ms, which fits 64 bits and puts
  // the cut-off far below zero. In 32 bits the product would wrap, and "recent", which just its
  // age protects, could be deleted.
  EXPECT_EQ(delete_expired_sessions(db_, recordings(), 4'294'967'295u).value(), 0)
      << "a cut-off before 1970 selects nothing";
}

TEST_F(SessionDelete, ABusyFileStopsTheDeletionBeforeAnyChange) {
  // A start of 1 ms after the epoch makes the row expired for the retention call too, so that call
  // has something to delete.
  insert_session(db_, {.id = "s", .started_ms = 1});
  auto other = varnell_test::db::raw_open(dir_ / "gt7.db");
  // Takes the write lock of the file at once, without having to change a row.
  exec(other, "BEGIN IMMEDIATE");
  // A short wait, so that both calls give up after about 20 ms each instead of holding up the
  // test.
  ASSERT_TRUE(db_.set_busy_timeout(20));
  auto deleted = delete_stored_session(db_, recordings(), "s");
  ASSERT_FALSE(deleted);
  EXPECT_EQ(deleted.error().message, "database is locked");
  auto expired = delete_expired_sessions(db_, recordings(), 1);
  ASSERT_FALSE(expired);
  EXPECT_EQ(expired.error().message, "database is locked");
  exec(other, "ROLLBACK");
  // Counted after the lock is released: neither failed call left a partial deletion behind.
  EXPECT_EQ(one(db_, "SELECT count(*) FROM sessions"), "1");
}

}  // namespace
}  // namespace varnell_core::storage::library
