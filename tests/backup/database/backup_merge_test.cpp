/*
 * Merges a backup file into a local database and checks the resulting rows, the report's counts
 * and the error texts. A test usually shapes the backup and the local side through separate
 * connections, closes them, merges, and then reads the local file through a fresh connection, so
 * that it sees what was committed. The cases cover repeated merges, ids that collide, old or
 * incomplete schemas, recording paths, setups and a lock held by another writer. Where a merge
 * fails, the local tables are expected to be as they were before.
 */
#include "backup/database/backup_merge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "backup/database/backup_setups.h"
#include "backup/database/backup_snapshot.h"
#include "backup/database/backup_validation.h"
#include "backup_fixtures.h"

namespace {

using namespace varnell_test::backup;
namespace backup = varnell_core::backup::database;
using varnell_test::TempDir;

// Fixed, so that the ids given to colliding rows can be spelled out in the tests: session S1 moves
// to "backup:", this id and ":S1".
constexpr const char* kBackupId = "0b1c2d3e-4f50-4617-8899-aabbccddeeff";

// A data directory with a local "gt7.db" and a backup file beside it.
struct MergeFixture {
  // Declared first because the paths below are initialised from it, in the order of declaration.
  TempDir dir;
  std::filesystem::path data = dir / "data";
  std::filesystem::path backup_file = dir / "backup.db";
  std::filesystem::path recordings = data / "recordings";

  MergeFixture() { std::filesystem::create_directories(recordings); }

  // Opens a new connection at each call. The tests keep it in an inner block, so that it is closed
  // before the merge opens the same file.
  sdb::SessionDatabase local() { return open_db_file(data / "gt7.db"); }
  sdb::SessionDatabase backup_db() { return open_db_file(backup_file); }

  // The local connection lives only as long as this call, so what a test reads afterwards comes
  // from the file and not from an open transaction.
  sdb::DbResult<backup::BackupMergeReport> merge(const backup::RestoredRecordings& restored = {}) {
    auto db = local();
    return backup::merge_backup_database(db, backup_file, kBackupId, restored, recordings);
  }

  // Gives one string per row, with the columns joined by "|" and a null shown as NULL.
  std::vector<std::string> local_rows(const std::string& sql) {
    auto db = local();
    return rows(db, sql);
  }
};

// Two sessions with laps, references, events, an observation and declared setups.
void fill_backup(sdb::Connection& b) {
  add_session(b, "S1", 1000);
  add_lap(b, "S1", "L1", 1, 90000);
  add_lap(b, "S1", "L2", 2, 91000);
  add_reference(b, "R1", "S1", "L1");
  add_event(b, "S1", "E1", 50);
  add_event(b, "S1", "E2", 60);
  add_observation(b, "S1", observation());
  add_session(b, "S2", 2000);
  // The lap id L1 also occurs in S1: lap ids are unique only within their session, and a merge
  // that looked at the lap id alone would drop this one.
  add_lap(b, "S2", "L1", 1, 95000);
  add_library_setup(b, setup("U1"));
  add_library_setup(b, setup("U2", -1.0));
  declare_setup(b, "S1", setup("U1"));
  // The library has no U-gone, which makes the merge choose an id for a setup known only from the
  // session.
  declare_setup(b, "S2", setup("U-gone"));
}

TEST(BackupMerge, TheSameBackupTwiceAddsNothingTheSecondTime) {
  MergeFixture f;
  {
    auto b = f.backup_db();
    fill_backup(b);
  }
  auto first = f.merge();
  ASSERT_TRUE(first) << first.error().message;
  // The counts follow fill_backup: two sessions, three laps, one reference, two events and two
  // library setups. The observation and the two declared setups are written too but appear in no
  // "added" count.
  EXPECT_EQ(first->sessionsAdded, 2u);
  EXPECT_EQ(first->lapsAdded, 3u);
  EXPECT_EQ(first->referencesAdded, 1u);
  EXPECT_EQ(first->eventsAdded, 2u);
  EXPECT_EQ(first->setupsAdded, 2u);
  EXPECT_EQ(first->skipped, 0u);
  EXPECT_EQ(first->session_ids, (std::map<std::string, std::string>{{"S1", "S1"}, {"S2", "S2"}}));
  // A declared setup naming a setup the library does not hold points at its backup id.
  EXPECT_EQ(f.local_rows("SELECT json_extract(data,'$.setup.id') FROM session_setups "
                         "ORDER BY session_id"),
            (std::vector<std::string>{"U1", std::string("backup:") + kBackupId + ":U-gone"}));
  EXPECT_EQ(f.local_rows("SELECT hex(samples),hex(trace) FROM stored_laps WHERE lap_id='L2'"),
            std::vector<std::string>{"0102|0304"});

  auto second = f.merge();
  ASSERT_TRUE(second) << second.error().message;
  EXPECT_EQ(second->sessionsAdded + second->lapsAdded + second->referencesAdded +
                second->eventsAdded + second->setupsAdded,
            0u);
  // 2 sessions + 3 laps + 1 reference + 2 events + 2 library setups + 2 declared setups.
  EXPECT_EQ(second->skipped, 12u);
  // The map also names sessions that were already there, so a caller can find the local id of a
  // backup session after a repeated restore.
  EXPECT_EQ(second->session_ids, first->session_ids);
}

// The id alone does not make two sessions the same. The backup's S1 starts at 1000 and the local
// one at 4242, so the backup's session comes in under a new id and its rows go with it.
TEST(BackupMerge, AnotherSessionUnderTheSameIdMovesToItsBackupId) {
  MergeFixture f;
  {
    auto b = f.backup_db();
    fill_backup(b);
  }
  {
    auto l = f.local();
    add_session(l, "S1", 4242);  // another start: another session
  }
  auto report = f.merge();
  ASSERT_TRUE(report) << report.error().message;
  const std::string moved = std::string("backup:") + kBackupId + ":S1";
  EXPECT_EQ(report->session_ids.at("S1"), moved);
  EXPECT_EQ(f.local_rows("SELECT lap_id FROM stored_laps WHERE session_id='" + moved +
                         "' ORDER BY lap_id"),
            (std::vector<std::string>{"L1", "L2"}));
  // Only the session id collided, so the reference keeps its own id R1 and just points at the
  // moved session.
  EXPECT_EQ(f.local_rows("SELECT id FROM saved_reference_laps WHERE session_id='" + moved + "'"),
            std::vector<std::string>{"R1"});
  EXPECT_EQ(f.local_rows("SELECT count(*) FROM session_events WHERE session_id='" + moved + "'"),
            std::vector<std::string>{"2"});
  EXPECT_EQ(f.local_rows("SELECT started_ms FROM sessions WHERE id='S1'"),
            std::vector<std::string>{"4242"});
}

// Both names are occupied here: S1 by a session starting at 4242, and the id S1 would move to by
// one starting at 4343. The backup's S1 starts at 1000 and matches neither, so the merge gives up
// instead of trying a third name.
TEST(BackupMerge, ATakenBackupIdFailsAndChangesNothing) {
  MergeFixture f;
  {
    auto b = f.backup_db();
    fill_backup(b);
  }
  const std::string moved = std::string("backup:") + kBackupId + ":S1";
  {
    auto l = f.local();
    add_session(l, "S1", 4242);
    add_session(l, moved, 4343);
  }
  const auto before = f.local_rows("SELECT id FROM sessions ORDER BY id");
  auto report = f.merge();
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().message, "deterministic backup session ID is already used: " + moved);
  EXPECT_EQ(f.local_rows("SELECT id FROM sessions ORDER BY id"), before);
  // The backup holds two library setups and three laps. Finding none of them locally shows that
  // the failure left no part of the merge behind.
  EXPECT_EQ(f.local_rows("SELECT count(*) FROM setup_library"), std::vector<std::string>{"0"});
  EXPECT_EQ(f.local_rows("SELECT count(*) FROM stored_laps"), std::vector<std::string>{"0"});
}

TEST(BackupMerge, AVersion4BackupGetsTheDefaults) {
  MergeFixture f;
  write_version4(f.backup_file);
  auto report = f.merge();
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_EQ(report->sessionsAdded, 1u);
  EXPECT_EQ(report->lapsAdded, 1u);
  // These columns are not in the row that write_version4 inserts, so the merge has to fill them:
  // empty title and notes, favorite 0, status closed, empty JSON objects for the two contexts and
  // a null driver.
  EXPECT_EQ(f.local_rows("SELECT title,notes,favorite,status,context,captured_context,driver "
                         "FROM sessions WHERE id='old'"),
            std::vector<std::string>{"||0|closed|{}|{}|NULL"});
  // A version-4 lap table has no samples or trace column; the lap is still taken, with nulls in
  // their place.
  EXPECT_EQ(f.local_rows("SELECT samples IS NULL, trace IS NULL FROM stored_laps"),
            std::vector<std::string>{"1|1"});
}

// Three broken backups, each in a fixture of its own: sessions without track_name, stored_laps
// without valid, and a schema version that is too old. The error names the table and the column,
// or the version.
TEST(BackupMerge, RequiredColumnsAreNamedWhenMissing) {
  MergeFixture f;
  {
    auto c = raw_open(f.backup_file);
    exec(c, R"sql(
      CREATE TABLE schema_version (version INTEGER NOT NULL); INSERT INTO schema_version VALUES (5);
      CREATE TABLE sessions (id TEXT, started_ms INTEGER, car_code INTEGER, car_name TEXT,
        source TEXT);
    )sql");
  }
  auto report = f.merge();
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().message, "backup database is missing sessions.track_name");

  MergeFixture g;
  {
    auto c = raw_open(g.backup_file);
    exec(c, R"sql(
      CREATE TABLE schema_version (version INTEGER NOT NULL); INSERT INTO schema_version VALUES (5);
      CREATE TABLE sessions (id TEXT, started_ms INTEGER, car_code INTEGER, car_name TEXT,
        track_name TEXT, source TEXT);
      INSERT INTO sessions VALUES ('A', 1, 2, 'c', 't', 'live');
      CREATE TABLE stored_laps (session_id TEXT, lap_id TEXT, lap INTEGER, time_ms REAL,
        data TEXT);
    )sql");
  }
  auto laps = g.merge();
  ASSERT_FALSE(laps);
  EXPECT_EQ(laps.error().message, "backup database is missing stored_laps.valid");
  // The backup's sessions table is complete and holds session A, yet A is not in the local file
  // after the lap table was refused.
  EXPECT_EQ(g.local_rows("SELECT count(*) FROM sessions"), std::vector<std::string>{"0"});

  MergeFixture h;
  {
    auto c = raw_open(h.backup_file);
    // The file has no sessions table either. That the message speaks of schema 3 and not of a
    // missing table shows that the version is looked at first.
    exec(c,
         "CREATE TABLE schema_version (version INTEGER NOT NULL);"
         "INSERT INTO schema_version VALUES (3);");
  }
  auto old = h.merge();
  ASSERT_FALSE(old);
  EXPECT_EQ(old.error().message, "unsupported database schema 3");
}

// A path stored in the backup serves only as a key into the restore map. The first three sessions
// are new; the other four exist locally with the same id and start, and differ in what their local
// path points at.
TEST(BackupMerge, RecordingPathsComeFromTheRestoreMapOnly) {
  MergeFixture f;
  const std::string restored_local = (f.recordings / "restored.gt7rec").string();
  // Five bytes, which the merge is expected to record as recording_bytes 5. The kept file below
  // has one byte, so the two cannot be mistaken for each other.
  varnell_test::write_file(restored_local, "12345");
  {
    auto b = f.backup_db();
    add_session(b, "new-restored", 1, "recordings/a.gt7rec");
    add_session(b, "new-left-out", 2, "recordings/b.gt7rec");
    add_session(b, "new-absolute", 3, "/etc/passwd");
    add_session(b, "old-missing-file", 4, "recordings/a.gt7rec");
    add_session(b, "old-outside", 5, "recordings/a.gt7rec");
    add_session(b, "old-existing", 6, "recordings/a.gt7rec");
    add_session(b, "old-null", 7, "recordings/a.gt7rec");
  }
  const std::string existing = (f.recordings / "kept.gt7rec").string();
  varnell_test::write_file(existing, "x");
  {
    auto l = f.local();
    // Of these four local paths, the file missing inside the recordings folder and the null one
    // are replaced by the restored file. The path outside the folder and the file that exists are
    // kept.
    add_session(l, "old-missing-file", 4, (f.recordings / "gone.gt7rec").string());
    add_session(l, "old-outside", 5, (f.dir / "elsewhere.gt7rec").string());
    add_session(l, "old-existing", 6, existing);
    add_session(l, "old-null", 7);
  }
  auto report = f.merge({{"recordings/a.gt7rec", restored_local}, {"/etc/passwd", "/x"}});
  ASSERT_TRUE(report) << report.error().message;
  // The sessions start at 1 to 7, so ordering by started_ms returns them in the order they were
  // added above. The word NULL stands for a null column.
  EXPECT_EQ(f.local_rows("SELECT id, coalesce(recording_path,'NULL'), "
                         "coalesce(recording_bytes,'NULL') FROM sessions ORDER BY started_ms"),
            (std::vector<std::string>{
                "new-restored|" + restored_local + "|5",
                "new-left-out|NULL|NULL",
                "new-absolute|/x|NULL",  // a key of the map only, never a path opened
                "old-missing-file|" + restored_local + "|5",
                "old-outside|" + (f.dir / "elsewhere.gt7rec").string() + "|NULL",
                "old-existing|" + existing + "|1",
                "old-null|" + restored_local + "|5",
            }));
}

TEST(BackupMerge, ReplaceableRecordingPaths) {
  TempDir dir;
  const auto recordings = dir / "recordings";
  std::filesystem::create_directories(recordings);
  varnell_test::write_file(recordings / "here.gt7rec", "x");
  // A path may be replaced when it is empty or names a missing file below the recordings folder,
  // at any depth shown here. An existing file, a path with "..", a place outside the folder, a
  // relative path and the folder itself must stay, even where nothing exists at that path.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"", true},
      {(recordings / "gone.gt7rec").string(), true},
      {(recordings / "sub" / "gone.gt7rec").string(), true},
      {(recordings / "here.gt7rec").string(), false},
      {(recordings / ".." / "gone.gt7rec").string(), false},
      {(dir / "gone.gt7rec").string(), false},
      {"recordings/gone.gt7rec", false},
      {recordings.string(), false},
  };
  for (const auto& [path, replaceable] : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(backup::replaceable_recording_path(recordings, path), replaceable);
  }
}

// Two different clashes. For R1 the lap S1/L1 already has a local reference, so the backup's is
// skipped. For R2 the lap has none but the id is in use, so the reference is added under a backup
// id.
TEST(BackupMerge, ReferencesAlreadyThereOrWithTakenIds) {
  MergeFixture f;
  {
    auto b = f.backup_db();
    add_session(b, "S1", 1000);
    add_lap(b, "S1", "L1", 1, 90000);
    add_lap(b, "S1", "L2", 2, 91000);
    add_reference(b, "R1", "S1", "L1");
    add_reference(b, "R2", "S1", "L2");
  }
  {
    auto l = f.local();
    add_session(l, "S1", 1000);
    add_lap(l, "S1", "L1", 1, 90000);
    add_reference(l, "R-local", "S1", "L1");  // this lap has one: skipped
    add_session(l, "Other", 5);
    add_lap(l, "Other", "X", 1, 80000);
    add_reference(l, "R2", "Other", "X");  // the id is taken by another lap's reference
  }
  auto report = f.merge();
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_EQ(report->referencesAdded, 1u);
  // Only L2 is new; L1 exists in both databases and is among the skipped rows.
  EXPECT_EQ(report->lapsAdded, 1u);
  EXPECT_EQ(report->skipped, 3u);  // the session, lap L1, reference R1
  EXPECT_EQ(f.local_rows("SELECT id FROM saved_reference_laps WHERE session_id='S1' AND "
                         "lap_id='L2'"),
            std::vector<std::string>{std::string("backup:") + kBackupId + ":R2"});
}

// Both sides hold S1 with the same start, so it is one session with two observations, made at 10
// and at 777. The merge succeeds and the local 777 stays.
TEST(BackupMerge, AnExistingObservationWins) {
  MergeFixture f;
  auto other = observation();
  other.observedAtMs = 777;
  {
    auto b = f.backup_db();
    add_session(b, "S1", 1000);
    add_observation(b, "S1", observation());
  }
  {
    auto l = f.local();
    add_session(l, "S1", 1000);
    add_observation(l, "S1", other);
  }
  ASSERT_TRUE(f.merge());
  EXPECT_EQ(f.local_rows("SELECT json_extract(data,'$.observedAtMs') FROM session_observations"),
            std::vector<std::string>{"777"});
}

// U1 has camber -2.5 in the backup and -3.0 locally, so it is another setup and is added under a
// backup id. U2 differs only in name and notes, which do not count as a difference: it is skipped
// and the local texts stay.
TEST(BackupMergeSetups, CollidingAndEqualSetups) {
  MergeFixture f;
  {
    auto b = f.backup_db();
    add_session(b, "S1", 1000);
    add_library_setup(b, setup("U1"));        // same id, other parameters locally
    add_library_setup(b, setup("U2", -1.0));  // same id, same setup, other name locally
    declare_setup(b, "S1", setup("U1"));
  }
  {
    auto l = f.local();
    add_library_setup(l, setup("U1", -3.0));
    auto renamed = setup("U2", -1.0);
    renamed.name = "Mine";
    renamed.notes = "kept";
    add_library_setup(l, renamed);
  }
  auto report = f.merge();
  ASSERT_TRUE(report) << report.error().message;
  const std::string moved = std::string("backup:") + kBackupId + ":U1";
  EXPECT_EQ(report->setupsAdded, 1u);
  EXPECT_EQ(report->skipped, 1u);
  EXPECT_EQ(f.local_rows("SELECT id FROM setup_library ORDER BY id"),
            (std::vector<std::string>{"U1", "U2", moved}));
  EXPECT_EQ(f.local_rows("SELECT json_extract(data,'$.name'),json_extract(data,'$.notes') "
                         "FROM setup_library WHERE id='U2'"),
            std::vector<std::string>{"Mine|kept"});
  // The session declared U1 as the backup knew it, so its copy must follow the setup to the new
  // id; left at U1 it would point at the local setup with camber -3.0.
  EXPECT_EQ(f.local_rows("SELECT json_extract(data,'$.setup.id') FROM session_setups"),
            std::vector<std::string>{moved});
}

TEST(BackupMergeSetups, AFullLibraryOrAnOverlongIdFailsTheWholeMerge) {
  for (bool full : {true, false}) {
    SCOPED_TRACE(full ? "500 local setups" : "512-character colliding id");
    MergeFixture f;
    // The local setup has camber 1.0 and the backup's -2.5, so the backup's needs a new id. The
    // prefix adds 7 + 36 + 1 characters to the 512, giving 556.
    const std::string long_id(512, 'u');
    {
      auto b = f.backup_db();
      add_session(b, "S1", 1000);
      add_library_setup(b, full ? setup("NEW") : setup(long_id));
    }
    {
      auto l = f.local();
      if (full) {
        // One transaction for the 500 inserts, since a commit for each row would be slow. It has
        // to be finished before the merge can write.
        auto t = sdb::Transaction::begin_immediate(l);
        for (int i = 0; i < 500; ++i) add_library_setup(l, setup("L" + std::to_string(i)));
        ASSERT_TRUE(t->commit());
      } else {
        add_library_setup(l, setup(long_id, 1.0));
      }
    }
    auto report = f.merge();
    ASSERT_FALSE(report);
    EXPECT_EQ(report.error().message, "setup library limit or identity is invalid");
    // The backup's session S1 has nothing wrong with it, but it is not kept when a setup is
    // refused.
    EXPECT_EQ(f.local_rows("SELECT count(*) FROM sessions"), std::vector<std::string>{"0"});
  }
}

TEST(BackupMergeSetups, BelowVersion6NoSetupIsRead) {
  MergeFixture f;
  {
    auto b = f.backup_db();
    add_session(b, "S1", 1000);
    add_library_setup(b, setup("U1"));
    declare_setup(b, "S1", setup("U1"));
  }
  {
    auto c = raw_open(f.backup_file);
    // Only the version number is lowered; the setup tables and their rows are still in the file.
    // The merge must go by the version and leave them unread.
    exec(c, "UPDATE schema_version SET version=5");
  }
  auto report = f.merge();
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_EQ(report->setupsAdded, 0u);
  EXPECT_EQ(f.local_rows("SELECT count(*) FROM session_setups"), std::vector<std::string>{"0"});
  EXPECT_TRUE(backup::validate_backup_database(f.backup_file, 5));
}

TEST(BackupMerge, WaitsForAnotherWriterInsteadOfFailing) {
  MergeFixture f;
  {
    auto b = f.backup_db();
    fill_backup(b);
  }
  auto writer = f.local();
  // An immediate transaction takes the write lock at once, so the merge below meets a database
  // that another connection is writing to.
  auto held = sdb::Transaction::begin_immediate(writer);
  ASSERT_TRUE(held);
  add_session(writer, "W", 99);
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(held->commit());
  });
  auto report = f.merge();
  // Joined before the assertion, because a failing ASSERT returns from the test, and destroying a
  // thread that is still joinable ends the whole process.
  release.join();
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_EQ(report->sessionsAdded, 2u);
  EXPECT_EQ(f.local_rows("SELECT id FROM sessions ORDER BY id"),
            (std::vector<std::string>{"S1", "S2", "W"}));
}

// Runs the way from one data directory to another: fill a local database, take a snapshot,
// validate it as schema 9 and merge it into an empty one. MergeFixture::merge is not used because
// it reads the fixture's own backup file.
TEST(BackupMerge, ASnapshotValidatesAndMergesIntoAnEmptyDirectory) {
  MergeFixture source;
  {
    auto l = source.local();
    fill_backup(l);
  }
  auto snapshot = backup::create_backup_snapshot(source.data, {});
  ASSERT_TRUE(snapshot) << snapshot.error().message;
  EXPECT_TRUE(backup::validate_backup_database(snapshot->path, 9));
  MergeFixture target;
  auto db = target.local();
  auto report = backup::merge_backup_database(db, snapshot->path, kBackupId, {}, target.recordings);
  // Removed before the report is checked, so that a failed assertion does not leave the snapshot
  // in the temporary folder.
  std::filesystem::remove(snapshot->path);
  ASSERT_TRUE(report) << report.error().message;
  EXPECT_EQ(report->sessionsAdded, 2u);
  EXPECT_EQ(report->lapsAdded, 3u);
}

}  // namespace
