/*
 * Takes snapshots of a live database and checks the copy: where the file lies and who may read it,
 * which recording paths it keeps, whether it is whole while another connection writes, and what a
 * failure reports. The snapshot is a file in the system's temporary directory that the caller has
 * to delete, so the tests remove each successful one themselves. The source database must keep its
 * own recording paths, since only the copy is rewritten.
 */
#include "backup/database/backup_snapshot.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <regex>
#include <thread>

#include "backup/database/backup_validation.h"
#include "backup_fixtures.h"

namespace {

using namespace varnell_test::backup;
namespace backup = varnell_core::backup::database;
using varnell_test::TempDir;

struct SnapshotFixture {
  TempDir dir;
  std::filesystem::path data = dir / "data";
  std::filesystem::path recordings = data / "recordings";
  SnapshotFixture() { std::filesystem::create_directories(recordings); }
  sdb::SessionDatabase local() { return open_db_file(data / "gt7.db"); }
};

// Removes a snapshot when the test ends.
struct Removed {
  std::filesystem::path path;
  // Also runs when an ASSERT returns early, so a test creates this right after it knows that the
  // snapshot succeeded.
  ~Removed() { std::filesystem::remove(path); }
};

TEST(BackupSnapshot, IsAPrivateFileInTheTemporaryDirectory) {
  SnapshotFixture f;
  {
    auto l = f.local();
    add_session(l, "S1", 1000);
  }
  auto snapshot = backup::create_backup_snapshot(f.data, {});
  ASSERT_TRUE(snapshot) << snapshot.error().message;
  Removed removed{snapshot->path};
  EXPECT_TRUE(snapshot->path.is_absolute());
  EXPECT_EQ(snapshot->path.parent_path(),
            std::filesystem::absolute(std::filesystem::temp_directory_path()));
  // The name ends in a random UUID of version 4: the third group starts with 4 and the fourth with
  // 8, 9, a or b.
  EXPECT_TRUE(std::regex_match(
      snapshot->path.filename().string(),
      std::regex("varnell-backup-snapshot-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                 "[0-9a-f]{12}\\.db")));
  struct stat st {};
  ASSERT_EQ(::stat(snapshot->path.c_str(), &st), 0);
  // The mask leaves the permission bits: the owner may read and write, and group and others may do
  // nothing.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(BackupSnapshot, KeepsOnlyTheArchivePathsOfExportedRecordings) {
  SnapshotFixture f;
  const std::string exported = (f.recordings / "a.gt7rec").string();
  const std::string not_exported = (f.recordings / "b.gt7rec").string();
  const std::string outside = (f.dir / "c.gt7rec").string();
  const std::string climbing = (f.recordings / ".." / "d.gt7rec").string();
  {
    auto l = f.local();
    add_session(l, "A", 1, exported);
    add_session(l, "B", 2, not_exported);
    add_session(l, "C", 3, outside);
    add_session(l, "D", 4, climbing);
    add_session(l, "E", 5);
    add_lap(l, "A", "L1", 1, 90000);
    add_reference(l, "R1", "A", "L1");
    add_event(l, "A", "E1", 5);
    add_library_setup(l, setup("U1"));
  }
  // B is left out on purpose. C and D are in the map but lie outside the recordings folder, D by
  // way of "..", so being listed is not enough: their paths become NULL like that of B.
  const backup::ExportedRecordings map = {{exported, "recordings/a.gt7rec"},
                                          {outside, "recordings/c.gt7rec"},
                                          {climbing, "recordings/d.gt7rec"}};
  auto snapshot = backup::create_backup_snapshot(f.data, map);
  ASSERT_TRUE(snapshot) << snapshot.error().message;
  Removed removed{snapshot->path};
  // Declared after removed, so the connection is closed before the file is deleted.
  auto copy = raw_open(snapshot->path);
  EXPECT_EQ(
      rows(copy, "SELECT id, coalesce(recording_path,'NULL') FROM sessions ORDER BY id"),
      (std::vector<std::string>{"A|recordings/a.gt7rec", "B|NULL", "C|NULL", "D|NULL", "E|NULL"}));
  // Four live sessions have a recording path, but only the one that kept an archive path counts as
  // a recording.
  EXPECT_EQ(
      snapshot->counts,
      (backup::BackupCounts{
          .setups = 1, .sessions = 5, .laps = 1, .references = 1, .events = 1, .recordings = 1}));
  // The live database keeps its local paths.
  auto live = f.local();
  EXPECT_EQ(one(live, "SELECT recording_path FROM sessions WHERE id='B'"), not_exported);
}

TEST(BackupSnapshot, ACopyTakenWhileAnotherConnectionCommitsIsWhole) {
  SnapshotFixture f;
  {
    auto l = f.local();
    add_session(l, "seed", 1);
  }
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    auto db = f.local();
    for (int i = 0; !stop; ++i) {
      // The session and its two laps are committed together, so a copy that caught a half-written
      // state would have the wrong number of laps. When the lock cannot be had, the loop goes on
      // to the next number.
      auto t = sdb::Transaction::begin_immediate(db);
      if (!t) continue;
      const std::string id = "W" + std::to_string(i);
      add_session(db, id, 10 + i);
      add_lap(db, id, "L1", 1, 90000);
      add_lap(db, id, "L2", 2, 91000);
      (void)t->commit();
    }
  });
  std::vector<std::filesystem::path> snapshots;
  for (int i = 0; i < 5; ++i) {
    auto snapshot = backup::create_backup_snapshot(f.data, {});
    ASSERT_TRUE(snapshot) << snapshot.error().message;
    snapshots.push_back(snapshot->path);
    // Every session but the seed came with exactly two laps in one transaction.
    EXPECT_EQ(snapshot->counts.laps, 2 * (snapshot->counts.sessions - 1));
    auto valid = backup::validate_backup_database(snapshot->path, 9);
    EXPECT_TRUE(valid) << valid.error().message;
  }
  stop = true;
  // The writer uses the fixture's database, so it has to end before the fixture and its folder go
  // away.
  writer.join();
  for (const auto& path : snapshots) std::filesystem::remove(path);
}

TEST(BackupSnapshot, FailuresNameTheirStepAndLeaveNoFile) {
  SnapshotFixture f;
  {
    auto l = f.local();
    add_session(l, "S1", 1);
  }
  TempDir tmp;
  const std::string missing = (tmp / "gone").string();
  const char* old = std::getenv("TMPDIR");
  // Copied because setenv may invalidate the pointer that getenv returned. After that, old only
  // tells whether the variable was set at all.
  const std::string saved = old ? old : "";
  ::setenv("TMPDIR", missing.c_str(), 1);
  auto snapshot = backup::create_backup_snapshot(f.data, {});
  // The environment is restored before anything is asserted, so that a failure here does not pass
  // the broken TMPDIR on to later tests.
  if (old)
    ::setenv("TMPDIR", saved.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  ASSERT_FALSE(snapshot);
  EXPECT_TRUE(
      snapshot.error().message.starts_with("could not create consistent database snapshot: "))
      << snapshot.error().message;
  // The snapshot must not create the missing temporary directory on its own.
  EXPECT_FALSE(std::filesystem::exists(missing));

  // A temporary directory that holds a file of the snapshot's name pattern is no problem,
  // but one that cannot take a new file is refused the same way.
  ::setenv("TMPDIR", "/proc", 1);
  auto unwritable = backup::create_backup_snapshot(f.data, {});
  if (old)
    ::setenv("TMPDIR", saved.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  ASSERT_FALSE(unwritable);
  EXPECT_TRUE(
      unwritable.error().message.starts_with("could not create consistent database snapshot: "))
      << unwritable.error().message;

  // The live database cannot be opened: its own text, no prefix.
  auto blocked = backup::create_backup_snapshot(f.dir / "no-such-dir" / "deeper", {});
  ASSERT_FALSE(blocked);
  EXPECT_FALSE(blocked.error().message.starts_with("could not"));

  // Counting a copy that is gone is the database layer's error.
  auto counted = backup::count_backup_database(tmp / "gone.db");
  EXPECT_FALSE(counted);
}

}  // namespace
