/*
 * Checks that a preview handle owns its staged zip: destroying the handle deletes the file, moving
 * it hands that duty on, and a file already missing does no harm.
 */
#include "backup/previews/backup_preview.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "support/paths.h"

namespace varnell_core::backup::previews {
namespace {

TEST(BackupPreview, DroppingRemovesTheStagedCopyAndAMoveKeepsIt) {
  varnell_test::TempDir dir;
  const auto staged = dir.path() / "varnell-preview-1.zip";
  std::ofstream(staged) << "zip";
  {
    std::map<std::string, BackupPreview> held;
    held.emplace("t1", BackupPreview("t1", staged));
    // From here `moved` alone answers for the file, so erasing the map entry must leave it on
    // disk.
    BackupPreview moved = std::move(held.at("t1"));
    held.erase("t1");
    EXPECT_TRUE(std::filesystem::exists(staged)) << "the moved-from entry owns nothing";
    EXPECT_EQ(moved.token(), "t1");
  }
  EXPECT_FALSE(std::filesystem::exists(staged));
}

TEST(BackupPreview, AStagedCopyAlreadyGoneIsNoFault) {
  varnell_test::TempDir dir;
  BackupPreview preview("t2", dir.path() / "missing.zip");
}

}  // namespace
}  // namespace varnell_core::backup::previews
