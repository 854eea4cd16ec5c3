/*
 * Tests three file helpers of the restore against real files in temporary folders. The destination
 * check must let through paths that stay below the data directory, existing or not, and refuse
 * links, files used as folders and ways out. The digest helper must read regular files only and
 * report system errors as text. The cleanup helper must delete the database files and nothing
 * beside them. The error texts with numbers are those of Linux.
 */
#include "backup/restore/placing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "codec/sha256.h"
#include "support/paths.h"

namespace varnell_core::backup::restore {
namespace {

namespace fs = std::filesystem;
using varnell_test::TempDir;

// One path to check. Both functions take the root because each case gets a new temporary one, so
// neither the links nor the paths can be fixed beforehand.
struct DestinationCase {
  const char* why;
  std::function<void(const fs::path& root)> prepare;
  std::function<fs::path(const fs::path& root)> destination;
  std::string error;  // "" passes; "<root>" stands for the root's text
};

// The check compares whole path components: for a root "/t/profile", the sibling
// "/t/profilex/settings.json" begins with the same text but lies outside. It also matches letter
// case exactly.
TEST(CheckRestoreDestination, RefusesWhatLeadsOutOfTheDataDirectory) {
  const std::vector<DestinationCase> cases = {
      {"directly in the root", [](const fs::path&) {},
       [](const fs::path& r) { return r / "settings.json"; }, ""},
      {"the root itself", [](const fs::path&) {}, [](const fs::path& r) { return r; }, ""},
      {"two missing folders deep", [](const fs::path&) {},
       [](const fs::path& r) { return r / "recordings/imported/x.gt7rec"; }, ""},
      {"an existing real folder", [](const fs::path& r) { fs::create_directories(r / "tracks"); },
       [](const fs::path& r) { return r / "tracks/monza.json"; }, ""},
      {"a linked folder pointing inside",
       [](const fs::path& r) {
         // A link is refused even though its target lies inside the root: what counts is that the
         // path crosses a link, not where it leads.
         fs::create_directories(r / "inside");
         fs::create_directory_symlink(r / "inside", r / "tracks");
       },
       [](const fs::path& r) { return r / "tracks/monza.json"; },
       "app data destination traverses a symbolic link: <root>/tracks"},
      {"a linked folder deeper down",
       [](const fs::path& r) {
         // The first folder is real and the second is the link, so each step down has to be looked
         // at. The error names the link itself, not the full destination.
         fs::create_directories(r / "recordings");
         fs::create_directory_symlink("/tmp", r / "recordings/imported");
       },
       [](const fs::path& r) { return r / "recordings/imported/a/x.gt7rec"; },
       "app data destination traverses a symbolic link: <root>/recordings/imported"},
      {"a file on the way",
       [](const fs::path& r) { varnell_test::write_file(r / "recordings", "x"); },
       [](const fs::path& r) { return r / "recordings/a/x.gt7rec"; },
       "restore parent is not a directory: <root>/recordings"},
      {"a sibling <root>x", [](const fs::path&) {},
       [](const fs::path& r) { return fs::path(r.string() + "x") / "settings.json"; },
       "restore destination escapes app data"},
      {"climbing out with ..", [](const fs::path&) {},
       [](const fs::path& r) { return r / "tracks/../../x.json"; },
       "restore destination escapes app data"},
      {"another letter case of the root", [](const fs::path&) {},
       [](const fs::path& r) { return r.parent_path() / "PROFILE" / "settings.json"; },
       "restore destination escapes app data"},
      {"elsewhere", [](const fs::path&) {}, [](const fs::path&) { return fs::path("/etc/passwd"); },
       "restore destination escapes app data"},
  };
  for (const DestinationCase& c : cases) {
    // A new folder for each case keeps one case's links and files from affecting the next.
    TempDir dir;
    const fs::path root = dir / "profile";
    fs::create_directories(root);
    c.prepare(root);
    const auto checked = check_restore_destination(root, c.destination(root));
    if (c.error.empty()) {
      EXPECT_TRUE(checked.ok()) << c.why << ": " << (checked ? "" : checked.error());
    } else {
      std::string expected = c.error;
      // Six is the length of "<root>". Errors without the placeholder are compared as they stand.
      if (const auto at = expected.find("<root>"); at != std::string::npos)
        expected.replace(at, 6, root.string());
      ASSERT_FALSE(checked.ok()) << c.why;
      EXPECT_EQ(checked.error(), expected) << c.why;
    }
  }
}

TEST(Sha256FileHex, DigestsRegularFilesOnly) {
  TempDir dir;
  const std::string content(200'000, 'r');  // four chunks
  varnell_test::write_file(dir / "file", content);
  varnell_test::write_file(dir / "empty", "");
  fs::create_symlink(dir / "file", dir / "link");
  // Opening a pipe for reading normally waits for a writer, and none ever comes here. A helper
  // that opened it that way would hang this test instead of failing it.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);

  EXPECT_EQ(sha256_file_hex(dir / "file").value(), codec::sha256_hex(content));
  EXPECT_EQ(sha256_file_hex(dir / "empty").value(), codec::sha256_hex(""));
  struct Refusal {
    std::string name;
    std::string error;
  };
  // The empty name gives the temporary folder itself. The link points to a good regular file, yet
  // it is refused as a link rather than followed, hence the error about too many levels.
  for (const Refusal& c : {Refusal{"missing", "No such file or directory (os error 2)"},
                           Refusal{"", "Is a directory (os error 21)"},
                           Refusal{"link", "Too many levels of symbolic links (os error 40)"},
                           Refusal{"fifo", "not a regular file"}}) {
    const auto digest = sha256_file_hex(dir / c.name);
    ASSERT_FALSE(digest.ok()) << c.name;
    EXPECT_EQ(digest.error(), c.error) << c.name;
  }
}

TEST(RemoveDatabaseFiles, DeletesWhatIsThereAndIgnoresTheRest) {
  TempDir dir;
  // Only one of the three database files exists at first, so the missing two must not stop the
  // removal of the one that is there.
  varnell_test::write_file(dir / "gt7.db-wal", "w");
  varnell_test::write_file(dir / "settings.json", "{}");
  remove_database_files(dir.path());
  EXPECT_FALSE(fs::exists(dir / "gt7.db-wal"));
  EXPECT_TRUE(fs::exists(dir / "settings.json"));
  for (const char* name : {"gt7.db", "gt7.db-wal", "gt7.db-shm"})
    varnell_test::write_file(dir / name, "x");
  remove_database_files(dir.path());
  // Four files were present, the three database files and "settings.json"; the one left is the
  // settings file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  remove_database_files(dir / "missing");  // nothing to do, nothing reported
}

}  // namespace
}  // namespace varnell_core::backup::restore
