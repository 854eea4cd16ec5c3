/*
 * Checks the sweep that deletes abandoned temporary files and folders from a directory. The caller
 * passes the directory and a list of name forms, and an entry goes if its name fits a form
 * exactly, its kind suits that form and it is old enough. The tests build names around a UUID, set
 * the ages by hand, sweep, and then look at what remains.
 */
#include "backup/exporter/leftovers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "backup/exporter/export_fixture.h"

namespace varnell_core::backup::exporter {
namespace {

namespace fs = std::filesystem;
using varnell_test::TempDir;
using varnell_test::exporter::age;

constexpr const char* kUuid = "0f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9";

TEST(RemoveStaleLeftovers, RemovesOnlyExactFormsOlderThanAnHour) {
  TempDir dir;
  const std::string u = kUuid;
  // The three groups separate the conditions: stale names fit a form and are two hours old, fresh
  // names fit but are too young, and kept names are old enough but fit no form. A survivor is thus
  // explained by one condition.
  std::vector<std::string> stale, fresh, kept;
  auto forms = temp_database_forms();
  forms.push_back(temp_archive_form("out.gt7backup"));
  // A second UUID is needed because both groups use the same prefixes and suffixes; with one UUID
  // the fresh files would overwrite the stale ones.
  const std::string young_uuid = "1f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9";
  for (const auto& form : forms) {
    stale.push_back(form.prefix + u + form.suffix);
    fresh.push_back(form.prefix + young_uuid + form.suffix);  // a minute short of an hour
  }
  for (const auto& name : stale) {
    varnell_test::write_file(dir / name, "x");
    age(dir / name, 2 * 3600);
    // Despite the variable's name, this file is aged two hours like the rest of kept. The extra
    // leading letter is what saves it, so a form has to match from the first character of the
    // name.
    const std::string young = "a" + name;  // a look-alike too
    kept.push_back(young);
  }
  // Look-alikes: a longer name, an upper-case UUID, another destination, a short UUID.
  kept.push_back("varnell-backup-snapshot-" + u + ".db.old");
  kept.push_back("varnell-backup-snapshot-0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9.db");
  kept.push_back(".other.gt7backup." + u + ".tmp");
  kept.push_back("varnell-backup-snapshot-" + u.substr(1) + ".db");
  for (const auto& name : kept) {
    varnell_test::write_file(dir / name, "x");
    age(dir / name, 2 * 3600);
  }
  for (const auto& name : fresh) {
    varnell_test::write_file(dir / name, "x");
    age(dir / name, 59 * 60);
  }
  // A folder of a file form stays; a link of a form goes, its target stays.
  fs::create_directory(dir / ("varnell-restore-database-2f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9.db"));
  age(dir / ("varnell-restore-database-2f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9.db"), 2 * 3600);
  varnell_test::write_file(dir / "target", "keep me");
  const auto link = dir / ("varnell-backup-snapshot-3f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9.db");
  fs::create_symlink(dir / "target", link);
  age(link, 2 * 3600);

  remove_stale_leftovers(dir.path(), forms);

  for (const auto& name : stale) EXPECT_FALSE(fs::exists(fs::symlink_status(dir / name))) << name;
  for (const auto& name : fresh) EXPECT_TRUE(fs::exists(dir / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
  EXPECT_TRUE(
      fs::is_directory(dir / "varnell-restore-database-2f1e2d3c-4b5a-4978-8695-a4b3c2d1e0f9.db"));
  // symlink_status asks about the link itself, so a link left behind would count as present even
  // if its target had gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  EXPECT_EQ(varnell_test::read_file(dir / "target"), "keep me");
}

TEST(RemoveStaleLeftovers, AnOpenMiddleFormTakesAnyTextBeforeItsEnd) {
  TempDir dir;
  const std::string u = kUuid;
  // The last field is the text that must close the open middle, directly before the final UUID. In
  // the first stale name the middle is x- plus a UUID, so an earlier UUID must not be taken for
  // the final one; in the second it is just the letter a.
  const LeftoverForm form{".pre-restore-", ".tmp", false, true, ".gt7backup."};
  const std::vector<std::string> stale = {".pre-restore-x-" + u + ".gt7backup." + u + ".tmp",
                                          ".pre-restore-a.gt7backup." + u + ".tmp"};
  const std::vector<std::string> kept = {
      ".pre-restore-.gt7backup." + u + ".tmp",             // nothing in the middle
      ".pre-restore-x.gt7backupX" + u + ".tmp",            // another middle end
      ".pre-restore-x.gt7backup." + u.substr(1) + ".tmp",  // a short UUID
      "pre-restore-x.gt7backup." + u + ".tmp"};            // another prefix
  for (const auto& name : stale) {
    varnell_test::write_file(dir / name, "x");
    age(dir / name, 2 * 3600);
  }
  for (const auto& name : kept) {
    varnell_test::write_file(dir / name, "x");
    age(dir / name, 2 * 3600);
  }
  remove_stale_leftovers(dir.path(), std::span(&form, 1));
  for (const auto& name : stale) EXPECT_FALSE(fs::exists(dir / name)) << name;
  for (const auto& name : kept) EXPECT_TRUE(fs::exists(dir / name)) << name;
}

TEST(RemoveStaleLeftovers, AStagingFolderGoesWholeWithoutFollowingItsLinks) {
  TempDir dir;
  const auto staging = dir / (std::string("backup-") + kUuid);
  fs::create_directories(staging / "inner");
  varnell_test::write_file(dir / "outside", "keep me");
  // A deletion that followed this link would reach a file outside the staging folder.
  fs::create_symlink(dir / "outside", staging / "inner" / "link");
  // The age is set after the contents are made, because creating an entry in a folder renews the
  // folder's modification time and would make it look fresh.
  age(staging, 2 * 3600);
  const LeftoverForm form = staging_folder_form();
  remove_stale_leftovers(dir.path(), std::span(&form, 1));
  EXPECT_FALSE(fs::exists(staging));
  EXPECT_EQ(varnell_test::read_file(dir / "outside"), "keep me");
  // There is no folder to sweep, so the test passes if the call simply returns; an exception would
  // fail it.
  remove_stale_leftovers(dir / "missing", std::span(&form, 1));  // ignored
}

}  // namespace
}  // namespace varnell_core::backup::exporter
