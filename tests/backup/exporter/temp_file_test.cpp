/*
 * Checks how temporary files are named and how a guard deletes its file when its scope ends. The
 * naming functions build a path around a UUID and hand it back in a guard, and the guard tests
 * then cover keeping, missing files, SQLite companions and moves.
 */
#include "backup/exporter/temp_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "backup/exporter/export_fixture.h"

namespace varnell_core::backup::exporter {
namespace {

namespace fs = std::filesystem;
using varnell_test::exporter::ScopedTmpdir;

// The third group starts with 4, the UUID version for random values, and the fourth with 8, 9, a
// or b, the standard variant. Upper-case digits do not match.
const std::string kUuidPattern =
    "[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}";

TEST(ExportTempPath, NamesAHiddenSiblingWithAFreshUuid) {
  auto first = export_temp_path("/data/out/racing.gt7backup");
  auto second = export_temp_path("/data/out/racing.gt7backup");
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(first->path().parent_path(), "/data/out");
  EXPECT_TRUE(std::regex_match(first->path().filename().string(),
                               std::regex("\\.racing\\.gt7backup\\." + kUuidPattern + "\\.tmp")))
      << first->path();
  EXPECT_NE(first->path(), second->path());
  // Without a folder in the destination, the temporary name stays relative too, so both resolve
  // against the same working directory.
  auto bare = export_temp_path("racing.gt7backup");
  ASSERT_TRUE(bare.ok());
  EXPECT_TRUE(bare->path().parent_path().empty()) << bare->path();
  EXPECT_FALSE(bare->kept());
}

TEST(ExportTempPath, ADestinationWithoutFileNameIsRefused) {
  // For x/.. and x/. std::filesystem reports .. and . as the file name, so checking for an empty
  // name alone would let these two through.
  for (const char* destination : {"/", "", "x/..", "/data/", "x/."}) {
    auto temp = export_temp_path(destination);
    ASSERT_FALSE(temp.ok()) << destination;
    EXPECT_EQ(temp.error(), "backup destination has no file name");
  }
}

TEST(TempDatabasePath, NamesAFileOfThePurposeInTheTemporaryFolder) {
  ScopedTmpdir tmp;
  const auto guard = temp_database_path("backup-snapshot");
  EXPECT_EQ(guard.path().parent_path(), tmp.path());
  EXPECT_TRUE(std::regex_match(guard.path().filename().string(),
                               std::regex("varnell-backup-snapshot-" + kUuidPattern + "\\.db")));
  EXPECT_FALSE(fs::exists(guard.path())) << "only a name";
}

TEST(TempFileGuard, DeletesUnlessKeptAndIgnoresAMissingFile) {
  ScopedTmpdir tmp;
  const auto dropped = tmp.path() / "dropped";
  const auto kept = tmp.path() / "kept";
  varnell_test::write_file(dropped, "x");
  varnell_test::write_file(kept, "x");
  { TempFileGuard guard(dropped); }
  {
    TempFileGuard guard(kept);
    guard.keep();
  }
  { TempFileGuard gone(tmp.path() / "never-made"); }
  // The inner blocks have ended, so the destructors have run by now.
  EXPECT_FALSE(fs::exists(dropped));
  EXPECT_TRUE(fs::exists(kept));
}

TEST(TempFileGuard, ADatabaseGuardAlsoDeletesSqlitesCompanions) {
  ScopedTmpdir tmp;
  const auto path = tmp.path() / "copy.db";
  for (const char* suffix : {"", "-journal", "-wal", "-shm"})
    varnell_test::write_file(path.string() + suffix, "x");
  // This name shares the database's prefix; its survival shows that companions are deleted by
  // fixed suffix and not by pattern.
  varnell_test::write_file(tmp.path() / "copy.db-other", "x");
  { TempFileGuard guard(path, true); }
  EXPECT_EQ(tmp.names(), std::vector<std::string>{"copy.db-other"});
}

TEST(TempFileGuard, AMovedGuardDeletesOnce) {
  ScopedTmpdir tmp;
  const auto path = tmp.path() / "moved";
  varnell_test::write_file(path, "x");
  {
    TempFileGuard first(path);
    // Locals are destroyed in reverse order, so second deletes the file before the moved-from
    // first is destroyed.
    TempFileGuard second(std::move(first));
    EXPECT_EQ(second.path(), path);
  }
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace varnell_core::backup::exporter
