/*
 * Checks removal by name within a folder, for a single entry of whatever kind and for a group
 * sharing a prefix. Both calls return 0 or an errno value, and links are removed as links, with
 * their targets left alone.
 */
#include "util/remove_tree.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/paths.h"

namespace varnell_core::util {
namespace {

namespace fs = std::filesystem;
using varnell_test::read_file;
using varnell_test::TempDir;
using varnell_test::write_file;

TEST(RemoveEntry, RemovesFilesFoldersAndLinksButNotWhatLinksPointTo) {
  TempDir dir;
  TempDir outside;
  write_file(outside / "keep/file", "outside");
  write_file(dir / "tree/a/b/c", "x");
  write_file(dir / "file", "x");
  // Links are tried both inside a removed tree and as the named entry itself, since the descent
  // and the top level could treat them differently.
  fs::create_symlink(outside / "keep", dir / "tree/a/link");
  fs::create_symlink(outside / "keep", dir / "folder-link");
  fs::create_symlink(outside / "keep/file", dir / "file-link");
  for (const char* name : {"tree", "file", "folder-link", "file-link"}) {
    EXPECT_EQ(remove_entry(dir.path(), name), 0) << name;
    // symlink_status looks at the link itself; following it would report the target instead.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / name))) << name;
  }
  EXPECT_EQ(read_file(outside / "keep/file"), "outside");
  EXPECT_EQ(remove_entry(dir.path(), "missing"), ENOENT);
}

TEST(RemoveEntriesStarting, TakesEveryNameWithThePrefixOnly) {
  TempDir dir;
  // The first two match, one being exactly the prefix. The last contains the prefix but does not
  // start with it.
  for (const char* name : {"settings.tmp", "settings.tmp-0123456789abcdef", "settings.json",
                           "settings.bak1", "x.settings.tmp"})
    write_file(dir / name, "x");
  EXPECT_EQ(remove_entries_starting(dir.path(), "settings.tmp"), 0);
  EXPECT_FALSE(fs::exists(dir / "settings.tmp"));
  EXPECT_FALSE(fs::exists(dir / "settings.tmp-0123456789abcdef"));
  for (const char* name : {"settings.json", "settings.bak1", "x.settings.tmp"})
    EXPECT_TRUE(fs::exists(dir / name)) << name;
  // A missing folder has nothing to remove and counts as success, whereas remove_entry reports
  // ENOENT for a missing name.
  EXPECT_EQ(remove_entries_starting(dir / "missing", "a"), 0);
}

}  // namespace
}  // namespace varnell_core::util
