/*
 * Checks that stage_backup_database copies the archive's "gt7.db" entry to a uniquely named file
 * in the temporary folder, and that a refused copy leaves no file there. Each test exports a
 * source, opens the archive and only then stages, so a change made between the last two steps
 * plays an archive altered after validation. Refusals are compared by exact text, or by prefix
 * where a damaged byte is read.
 */
#include "backup/validation/stage_database.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "backup/validation/archive_builder.h"
#include "backup/validation/database_fixture.h"
#include "backup/validation/open_archive.h"

namespace varnell_core::backup::validation {
namespace {

namespace fs = std::filesystem;
using varnell_test::validation::DatabaseFixture;

struct StageDatabase : ::testing::Test, DatabaseFixture {
  zip::BackupArchive open() {
    auto opened = open_backup_archive(archive);
    // Thrown rather than asserted, because gtest's ASSERT macros return without a value and so
    // cannot be used in a function that returns the archive.
    if (!opened) throw std::runtime_error(opened.error());
    return std::move(opened).value();
  }
};

TEST_F(StageDatabase, CopiesTheEntryIntoAPrivateFileTheGuardRemoves) {
  export_source();
  const zip::BackupArchive opened = open();
  // Both guards outlive the blocks below, so the two copies exist together and each can be ended
  // on its own.
  std::optional<exporter::TempFileGuard> first, second;
  {
    auto staged = stage_backup_database(opened);
    ASSERT_TRUE(staged.ok()) << staged.error();
    first.emplace(std::move(staged).value());
  }
  {
    auto staged = stage_backup_database(opened);
    ASSERT_TRUE(staged.ok()) << staged.error();
    second.emplace(std::move(staged).value());
  }
  EXPECT_NE(first->path(), second->path());
  EXPECT_EQ(first->path().parent_path(), tmp.path());
  const std::string name = first->path().filename().string();
  EXPECT_TRUE(name.starts_with("varnell-restore-database-") && name.ends_with(".db")) << name;
  // The fixed parts are 25 and 3 characters long, so with 36 between them the name has 64.
  EXPECT_EQ(name.size(), std::string("varnell-restore-database-.db").size() + 36);
  struct stat info {};
  ASSERT_EQ(::stat(first->path().c_str(), &info), 0);
  // Masking with 0777 drops the file-type bits, which st_mode also carries.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(static_cast<std::uint64_t>(info.st_size), opened.entries.at("gt7.db").size);
  EXPECT_EQ(varnell_test::read_file(first->path()), varnell_test::read_file(second->path()));
  first.reset();
  // The guard is empty by now, so the path is rebuilt from the name saved before the reset.
  EXPECT_FALSE(fs::exists(first ? fs::path() : tmp.path() / name));
  EXPECT_EQ(staged_copies().size(), 1u);
  second.reset();
  EXPECT_TRUE(staged_copies().empty());
}

struct Refusal {
  const char* why;
  std::function<void(zip::BackupArchive&, DatabaseFixture&)> change;
  std::string error;
};

TEST_F(StageDatabase, RefusesAndLeavesNothing) {
  const std::vector<Refusal> cases = {
      {"listed only as GT7.db",
       [](zip::BackupArchive& a, DatabaseFixture&) {
         // Moving the node changes the key alone; the entry keeps its size and digest, so only the
         // exact spelling is missing.
         auto node = a.entries.extract("gt7.db");
         node.key() = "GT7.db";
         a.entries.insert(std::move(node));
       },
       "backup database is missing"},
      {"bytes changed after validation (the listed digest)",
       [](zip::BackupArchive& a, DatabaseFixture&) { a.entries.at("gt7.db").sha256[0] ^= 1; },
       "archive entry changed after validation: gt7.db"},
      {"no temporary folder",
       [](zip::BackupArchive&, DatabaseFixture& f) { fs::remove_all(f.tmp.path()); },
       "No such file or directory (os error 2)"},
  };
  // One case deletes its temporary folder, so each gets a fixture and archive of its own.
  for (const Refusal& c : cases) {
    DatabaseFixture fixture;
    fixture.export_source();
    auto opened = open_backup_archive(fixture.archive);
    ASSERT_TRUE(opened.ok()) << opened.error();
    c.change(*opened, fixture);
    auto staged = stage_backup_database(*opened);
    ASSERT_FALSE(staged.ok()) << c.why;
    EXPECT_EQ(staged.error(), c.error) << c.why;
    if (fs::exists(fixture.tmp.path())) {
      EXPECT_EQ(fixture.tmp.names(), std::vector<std::string>{}) << c.why;
    }
    EXPECT_FALSE(fs::exists(fixture.dir / "GT7.db")) << c.why;
  }
}

// The archive file rewritten in place after validation: the copy is refused on the way.
TEST_F(StageDatabase, ArchiveRewrittenAfterValidationIsRefused) {
  export_source();
  const zip::BackupArchive opened = open();
  std::string bytes = varnell_test::read_file(archive);
  const auto entry = opened.reader.find("gt7.db");
  ASSERT_TRUE(entry);
  const std::uint64_t at = opened.reader.entry(*entry).data_offset + 10;
  // XOR with a nonzero value alters the byte whatever it held.
  bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
  {
    // In place, so that the open descriptor sees the new bytes.
    const int fd = ::open(archive.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data() + at, 1, static_cast<off_t>(at)), 1);
    ::close(fd);
  }
  auto staged = stage_backup_database(opened);
  ASSERT_FALSE(staged.ok());
  EXPECT_TRUE(staged.error().starts_with("could not read gt7.db: ")) << staged.error();
  EXPECT_TRUE(staged_copies().empty());
}

}  // namespace
}  // namespace varnell_core::backup::validation
