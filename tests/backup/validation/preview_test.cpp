/*
 * Previews an exported archive against a local profile and checks the reported conflicts, warning
 * and session count, or the refusal text. Each case gets its own DatabaseFixture, exports the
 * source first and then prepares the local side or replaces the archive. Whatever the outcome, the
 * preview may leave no staged database copy of its own in the temporary folder and may not create
 * a local database. The last test covers the clearing of copies that earlier runs left behind.
 */
#include "backup/validation/preview.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "backup/validation/archive_builder.h"
#include "backup/validation/database_fixture.h"
#include "util/uuid.h"

namespace varnell_core::backup::validation {
namespace {

namespace fs = std::filesystem;
using varnell_test::validation::DatabaseFixture;
using varnell_test::validation::run_sql;

// The archive side is the same in each case, one session "s1", so `conflicts` depends on what
// `local` puts into the other profile.
struct PreviewCase {
  const char* why;
  std::function<void(DatabaseFixture&)> local;  // prepares the local profile
  std::uint64_t conflicts;
};

// A conflict needs the same id with different data: an identical "s1" counts 0, one with another
// car or start counts 1, and "s2" beside it counts 0.
TEST(PreviewBackupArchive, CountsSessionsThatCollideWithLocalOnes) {
  const std::vector<PreviewCase> cases = {
      {"no local database", [](DatabaseFixture&) {}, 0},
      {"a local database without sessions",
       [](DatabaseFixture& f) { run_sql(f.local, "SELECT 1"); }, 0},
      {"the same session",
       [](DatabaseFixture& f) { varnell_test::exporter::add_session(f.local, "s1", std::nullopt); },
       0},
      {"the same id with another car",
       [](DatabaseFixture& f) {
         varnell_test::exporter::add_session(f.local, "s1", std::nullopt);
         // The session is first added just as in the export and then altered in one column, so
         // that column alone makes the conflict.
         run_sql(f.local, "UPDATE sessions SET car_code=25 WHERE id='s1'");
       },
       1},
      {"the same id with another start",
       [](DatabaseFixture& f) {
         varnell_test::exporter::add_session(f.local, "s1", std::nullopt);
         run_sql(f.local, "UPDATE sessions SET started_ms=7 WHERE id='s1'");
       },
       1},
      {"another id",
       [](DatabaseFixture& f) { varnell_test::exporter::add_session(f.local, "s2", std::nullopt); },
       0},
  };
  for (const PreviewCase& c : cases) {
    DatabaseFixture fixture;
    fixture.export_source();
    c.local(fixture);
    // Noted before the preview because the first case has no local database, and looking for
    // conflicts must not create one as a side effect.
    const bool had_database = fs::exists(fixture.local / "gt7.db");
    auto preview = preview_backup_archive(fixture.local, fixture.archive);
    ASSERT_TRUE(preview.ok()) << c.why << ": " << preview.error();
    EXPECT_EQ(preview->conflictingSessions, c.conflicts) << c.why;
    // The whole list is compared, so a conflict is reported through its count and adds no warning.
    EXPECT_EQ(preview->warnings, std::vector<std::string>{std::string(archive::ADDRESS_WARNING)});
    EXPECT_EQ(preview->manifest.counts.sessions, 1u) << c.why;
    EXPECT_EQ(fs::exists(fixture.local / "gt7.db"), had_database) << c.why;
    EXPECT_TRUE(fixture.staged_copies().empty()) << c.why;
  }
}

// `prepare` runs on a finished export, so a case can spoil the local profile or swap the archive
// for one built by hand.
struct RefusalCase {
  const char* why;
  std::function<void(DatabaseFixture&)> prepare;  // after the export
  std::string error;
};

TEST(PreviewBackupArchive, RefusesWithTheFirstFaultAndLeavesNoCopy) {
  const std::vector<RefusalCase> cases = {
      {"a pending journal, before the archive opens",
       [](DatabaseFixture& f) {
         varnell_test::write_file(f.local / "gt7.pending.json", "{}");
         fs::remove(f.archive);  // not even looked at
       },
       "session writer has a pending journal; retry after saving completes"},
      {"an archive without a database",
       [](DatabaseFixture& f) {
         fs::remove(f.archive);
         // The manifest agrees with its single file, so the archive itself opens and the refusal
         // comes from the preview's need for a database.
         varnell_test::validation::write_backup(f.archive, {{"settings.json", "{}"}});
       },
       "backup database is missing"},
      {"a database of schema 8 under a manifest of 9",
       [](DatabaseFixture& f) {
         // Changes the source after the export, then packs its database file anew. write_backup
         // hashes the changed bytes but still states schema 9, so sizes and digests agree and the
         // two schema numbers are what differs.
         run_sql(f.source, "UPDATE schema_version SET version=8");
         const std::string database = varnell_test::read_file(f.source / "gt7.db");
         fs::remove(f.archive);
         varnell_test::validation::write_backup(f.archive, {{"gt7.db", database}});
       },
       "backup schema manifest says 9, database contains 8"},
      {"a database that is no database",
       [](DatabaseFixture& f) {
         fs::remove(f.archive);
         // The content check does not read gt7.db and the digest matches, so these bytes get as
         // far as being opened as a database.
         varnell_test::validation::write_backup(f.archive, {{"gt7.db", std::string(4096, 'x')}});
       },
       "backup database has no known schema: file is not a database"},
  };
  for (const RefusalCase& c : cases) {
    DatabaseFixture fixture;
    fixture.export_source();
    c.prepare(fixture);
    auto preview = preview_backup_archive(fixture.local, fixture.archive);
    ASSERT_FALSE(preview.ok()) << c.why;
    EXPECT_EQ(preview.error(), c.error) << c.why;
    EXPECT_TRUE(fixture.staged_copies().empty()) << c.why;
    // No case gives the local profile a database, so one found here would have been made by the
    // refused preview.
    EXPECT_FALSE(fs::exists(fixture.local / "gt7.db")) << c.why;
  }
}

// Copies staged by killed previews and restores go once an hour old; younger ones stay.
TEST(PreviewBackupArchive, RemovesStaleStagedCopiesFirst) {
  DatabaseFixture fixture;
  fixture.export_source();
  const std::string stale = "varnell-restore-database-" + util::new_uuid_v4() + ".db";
  const std::string fresh = "varnell-restore-database-" + util::new_uuid_v4() + ".db";
  // The -wal file has the same name prefix, so staged_copies would list it if it were left behind.
  for (const std::string& name : {stale, stale + "-wal", fresh})
    varnell_test::write_file(fixture.tmp.path() / name, "x");
  // 7,200 seconds is past the hour and the 60 below are well within it. Each file is aged by
  // itself, the -wal one included.
  varnell_test::exporter::age(fixture.tmp.path() / stale, 2 * 3600);
  varnell_test::exporter::age(fixture.tmp.path() / (stale + "-wal"), 2 * 3600);
  varnell_test::exporter::age(fixture.tmp.path() / fresh, 60);
  auto preview = preview_backup_archive(fixture.local, fixture.archive);
  ASSERT_TRUE(preview.ok()) << preview.error();
  // Besides the two stale files, the copy staged by this preview must be gone as well, or it would
  // appear next to the fresh one.
  EXPECT_EQ(fixture.staged_copies(), std::vector<std::string>{fresh});
}

}  // namespace
}  // namespace varnell_core::backup::validation
