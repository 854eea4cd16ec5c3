/*
 * Checks how app data files are taken into an export inventory and how they are examined again
 * later. Most tests offer names through a fixture that ties one inventory to one profile root, so
 * entries add up within a test. A name is judged first and the file behind it second: absent
 * files, links, folders and FIFOs are passed over with success, while a refused name or an
 * oversized file is an error. The last tests keep an entry or a lookup result, alter the disk and
 * expect the second look to notice.
 */
#include "backup/exporter/inventory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "backup/exporter/export_fixture.h"
#include "backup/exporter/trusted_file.h"

namespace varnell_core::backup::exporter {
namespace {

namespace fs = std::filesystem;
using varnell_test::TempDir;
using varnell_test::exporter::put;
using varnell_test::exporter::put_sparse;

// Members initialise in declaration order, so dir must stand before root, which is built from it.
// Success from offer does not mean that an entry was added; a test has to look at inventory as
// well.
struct InventoryFixture : ::testing::Test {
  TempDir dir;
  fs::path root = dir / "profile";
  Inventory inventory;
  void SetUp() override { fs::create_directory(root); }
  Status<> offer(const std::string& name) { return add_export_file(inventory, root, name); }
};

TEST_F(InventoryFixture, AppendsPlainFilesUnderTheirArchiveNames) {
  put(root / "settings.json", "{}");
  put(root / "tracks" / "monza.json", "[1]");
  ASSERT_TRUE(offer("settings.json").ok());
  ASSERT_TRUE(offer("tracks\\monza.json").ok());
  ASSERT_TRUE(offer("training.json").ok());  // absent: skipped
  // The last field is the byte count: {} gives 2 and [1] gives 3. The backslash offered above has
  // become a slash in the archive name.
  EXPECT_EQ(inventory, (Inventory{{"settings.json", root / "settings.json", 2},
                                  {"tracks/monza.json", root / "tracks/monza.json", 3}}));
}

TEST_F(InventoryFixture, ARefusedNameFailsBeforeAnyFileIsLookedAt) {
  // No such file exists, and an absent file would give success, so this error can come from the
  // name check alone.
  auto refused = offer("tracks/my track.json");
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(),
            "archive path is not an allowlisted app-data name: tracks/my track.json");
  EXPECT_EQ(offer("../settings.json").error(), "unsafe archive path: ../settings.json");
}

TEST_F(InventoryFixture, LinksFoldersAndFifosAreSkippedAtEveryLevel) {
  put(dir / "elsewhere" / "monza.json", "[1]");
  put(dir / "elsewhere.json", "{}");
  fs::create_symlink(dir / "elsewhere.json", root / "settings.json");  // link as the file
  fs::create_directory_symlink(dir / "elsewhere", root / "tracks");    // link on the way
  fs::create_directories(root / "recordings" / "x.gt7rec");            // a folder
  ASSERT_EQ(::mkfifo((root / "training.json").c_str(), 0600), 0);      // would stall a read
  for (const char* name :
       {"settings.json", "tracks/monza.json", "recordings/x.gt7rec", "training.json"})
    EXPECT_TRUE(offer(name).ok()) << name;
  EXPECT_TRUE(inventory.empty());
}

TEST_F(InventoryFixture, ARootReachedThroughALinkIsAccepted) {
  put(root / "settings.json", "{}");
  // A link is accepted for the root itself, whereas a link below the root makes the file be
  // skipped.
  fs::create_directory_symlink(root, dir / "linked");
  ASSERT_TRUE(add_export_file(inventory, dir / "linked", "settings.json").ok());
  EXPECT_EQ(inventory.size(), 1u);
}

TEST_F(InventoryFixture, AMissingOrPlainFileRootAddsNothing) {
  put(dir / "plain", "");
  EXPECT_TRUE(add_export_file(inventory, dir / "missing", "settings.json").ok());
  EXPECT_TRUE(add_export_file(inventory, dir / "plain", "settings.json").ok());
  EXPECT_TRUE(inventory.empty());
}

TEST_F(InventoryFixture, ASiblingWhoseNameExtendsTheRootsIsOutside) {
  // The path text of profilex begins with that of profile, so a bare prefix comparison would let
  // it in; the match has to end at a path component.
  put(dir / "profilex" / "settings.json", "{}");
  auto found = trusted_file_metadata(root, dir / "profilex" / "settings.json");
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error(), "app data path is outside its trusted root");
  // The doubled slash and the dot components mean that containment is decided on normalised paths,
  // not on the text as given.
  auto inside = trusted_file_metadata(root.string() + "//./", root / "." / "settings.json");
  ASSERT_TRUE(inside.ok());  // lexically inside; the file is simply missing
  EXPECT_FALSE(inside->has_value());
}

TEST_F(InventoryFixture, SizeLimitsHoldPerName) {
  // The limit is inclusive: 1,048,576 bytes pass and one more fails. Recordings have their own
  // limit of 2,147,483,648 bytes, which no longer fits a signed 32-bit integer.
  put_sparse(root / "training.json", 1'048'576);
  ASSERT_TRUE(offer("training.json").ok());
  put_sparse(root / "training.json", 1'048'577);
  auto over = offer("training.json");
  ASSERT_FALSE(over.ok());
  EXPECT_EQ(over.error(), "app data exceeds backup size limit: training.json");
  put_sparse(root / "recordings" / "a.gt7rec", 2'147'483'648);
  ASSERT_TRUE(offer("recordings/a.gt7rec").ok());
  put_sparse(root / "recordings" / "a.gt7rec", 2'147'483'649);
  EXPECT_EQ(offer("recordings/a.gt7rec").error(),
            "app data exceeds backup size limit: recordings/a.gt7rec");
}

TEST_F(InventoryFixture, TheRecheckSeesGrowthShrinkingDeletionAndLinks) {
  put(root / "settings.json", "{\"a\":1}");
  ASSERT_TRUE(offer("settings.json").ok());
  // A copy, so the recorded size of 7 bytes stays fixed while the file on disk changes below.
  const InventoryFile entry = inventory.at(0);
  EXPECT_TRUE(recheck_export_file(root, entry).ok());
  put(root / "settings.json", "{\"a\":2}");  // same size, other content: passes
  EXPECT_TRUE(recheck_export_file(root, entry).ok());
  const std::string changed = "app data changed while exporting: settings.json";
  const std::string missing =
      "app data file is missing or redirected outside the profile: settings.json";
  put(root / "settings.json", "{\"a\":10}");
  EXPECT_EQ(recheck_export_file(root, entry).error(), changed);
  put(root / "settings.json", "{}");
  EXPECT_EQ(recheck_export_file(root, entry).error(), changed);
  fs::remove(root / "settings.json");
  EXPECT_EQ(recheck_export_file(root, entry).error(), missing);
  // The link's target holds the same 7 bytes as the original, so the size cannot be what fails
  // here.
  put(dir / "other.json", "{\"a\":1}");
  fs::create_symlink(dir / "other.json", root / "settings.json");
  EXPECT_EQ(recheck_export_file(root, entry).error(), missing);
  // An entry named gt7.db passes although its path is outside the root and nothing exists there:
  // the profile rule is not applied to the database.
  EXPECT_TRUE(recheck_export_file(root, {"gt7.db", dir / "gone.db", 5}).ok());
}

TEST_F(InventoryFixture, TheCheckedOpenWantsTheInodeLookedUp) {
  put(root / "settings.json", "{}");
  auto found = trusted_file_metadata(root, root / "settings.json");
  ASSERT_TRUE(found.ok() && found->has_value());
  EXPECT_TRUE(open_checked_file(root / "settings.json", "settings.json", *found).ok());
  // Renaming instead of deleting keeps the old inode in use, so the new file cannot be given its
  // number. Content and size are equal, which leaves the identity as the difference to detect.
  fs::rename(root / "settings.json", root / "old.json");
  put(root / "settings.json", "{}");  // replaced between lookup and open
  auto opened = open_checked_file(root / "settings.json", "settings.json", *found);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(),
            "app data file is missing or redirected outside the profile: settings.json");
}

}  // namespace
}  // namespace varnell_core::backup::exporter
