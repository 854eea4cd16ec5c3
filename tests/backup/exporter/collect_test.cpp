/*
 * Fills a data directory with names the export takes and names it must pass over, then compares
 * the inventory with a fixed list. fill and kTaken belong together: a name added to the first part
 * of fill also needs a place in kTaken, or in the recordings list if it is one. The flag of
 * collect_app_data_files decides whether recordings are included. Further tests cover an absent
 * directory, a name that fails the whole collection and a folder that cannot be listed.
 */
#include "backup/exporter/collect.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "backup/exporter/export_fixture.h"

namespace varnell_core::backup::exporter {
namespace {

namespace fs = std::filesystem;
using varnell_test::TempDir;
using varnell_test::exporter::put;

// Sorting takes the directory's listing order out of the comparison. Duplicates are kept, so a
// file collected twice would still fail.
std::vector<std::string> sorted_names(const Inventory& inventory) {
  std::vector<std::string> names;
  for (const auto& entry : inventory) names.push_back(entry.name);
  std::sort(names.begin(), names.end());
  return names;
}

// Every name the inventory takes, every name it passes over, nested recordings.
void fill(const fs::path& d) {
  // Backups count from 1 to 5, hence bak0 and bak6 among the refused. A version needs both its
  // files: 12 has .json and .meta, while 13 lacks the meta and 14 the json. The 21-digit version
  // has both but exceeds 64 bits, whose largest value has 20 digits.
  for (const char* name :
       {"settings.json", "training.json", "settings.bak1", "settings.bak5", "dashboard.json",
        "dashboard.bak3", "dashboard-acc.json", "dashboard-acc.bak1", "tracks/monza.json",
        "tracks-f1/spa.json", "versions/12.json", "versions/12.meta", "versions-iracing/1.json",
        "versions-iracing/1.meta", "track-packs/gt7.json.gz", "track-packs/lmu.json.gz",
        "track-packs/world.json.gz", "recordings/a.gt7rec", "recordings/2024/old.gt7rec",
        "recordings/2024/deep/x.gt7rec",
        // never taken:
        "settings.bak0", "settings.bak6", "dashboard.bak6", "training.bak1", "gt7.db-wal",
        "versions/13.json", "versions/14.meta", "versions/a12.json", "versions/a12.meta",
        "versions/12.JSON", "versions/123456789012345678901.json",
        "versions/123456789012345678901.meta", "tracks/notes.txt", "tracks/MONZA.JSON",
        "tracks/sub/x.json", "recordings/a.GT7REC", "recordings/a.gt7rec.part",
        "recordings/.gt7rec", "pending.json", "discord.json", "discord.json.tmp-0123456789abcdef",
        "secret.key", "logs/gt7.log", "models/ggml-base-q5_1.bin",
        "backups/pre-restore-x.gt7backup", "cars.override.json", "gt7.rejected.jsonl",
        "track-packs/other.json.gz"})
    put(d / name, "x");
  // A real file behind the links: following tracks-acc would add "tracks-acc/linked.json" to the
  // result, and kTaken has no such name.
  put(d / "elsewhere" / "linked.json", "x");
  fs::create_directory_symlink(d / "elsewhere", d / "tracks-acc");
  fs::create_directory_symlink(d / "elsewhere", d / "recordings" / "linked");
  fs::create_symlink(d / "recordings" / "a.gt7rec", d / "recordings" / "b.gt7rec");
}

// Must stay in byte order, because it is compared with a sorted list as it stands: '-' comes
// before '.' and '/', so "dashboard-acc.json" precedes "dashboard.bak3".
const std::vector<std::string> kTaken = {"dashboard-acc.bak1",      "dashboard-acc.json",
                                         "dashboard.bak3",          "dashboard.json",
                                         "settings.bak1",           "settings.bak5",
                                         "settings.json",           "track-packs/gt7.json.gz",
                                         "track-packs/lmu.json.gz", "track-packs/world.json.gz",
                                         "tracks-f1/spa.json",      "tracks/monza.json",
                                         "training.json",           "versions-iracing/1.json",
                                         "versions-iracing/1.meta", "versions/12.json",
                                         "versions/12.meta"};

TEST(CollectAppDataFiles, TakesTheKnownNamesAndPassesOverTheRest) {
  TempDir dir;
  fill(dir.path());
  auto without = collect_app_data_files(dir.path(), false);
  ASSERT_TRUE(without.ok()) << without.error();
  EXPECT_EQ(sorted_names(*without), kTaken);
  EXPECT_EQ(without->front().name, "settings.json") << "offered in the fixed order";

  auto with = collect_app_data_files(dir.path(), true);
  ASSERT_TRUE(with.ok()) << with.error();
  auto expected = kTaken;
  for (const char* r :
       {"recordings/2024/deep/x.gt7rec", "recordings/2024/old.gt7rec", "recordings/a.gt7rec"})
    expected.push_back(r);
  // The recordings were appended at the end but belong before "settings.bak1", so the list is
  // sorted again.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(sorted_names(*with), expected);
}

TEST(CollectAppDataFiles, AnEmptyOrMissingDataDirectoryGivesNothing) {
  TempDir dir;
  EXPECT_TRUE(collect_app_data_files(dir.path(), true)->empty());
  // A directory that does not exist gives an empty inventory, not an error.
  EXPECT_TRUE(collect_app_data_files(dir / "missing", true)->empty());
}

TEST(CollectAppDataFiles, AStrayNameTheAllowListRefusesFailsTheCollection) {
  TempDir dir;
  // The name has the right folder and ending but contains a space. Unlike notes.txt, it is not
  // silently left out.
  put(dir / "tracks" / "my track.json", "x");
  auto refused = collect_app_data_files(dir.path(), false);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(),
            "archive path is not an allowlisted app-data name: tracks/my track.json");
  // With the first stray gone, only the recording folder's space is left. It matters only when
  // recordings are asked for.
  fs::remove(dir / "tracks" / "my track.json");
  put(dir / "recordings" / "my folder" / "a.gt7rec", "x");
  EXPECT_TRUE(collect_app_data_files(dir.path(), false).ok());
  EXPECT_FALSE(collect_app_data_files(dir.path(), true).ok());
}

TEST(CollectAppDataFiles, AFolderThatCannotBeListedFails) {
  // Permission bits do not stop root, so the listing would succeed.
  if (::geteuid() == 0) GTEST_SKIP() << "root lists every folder";
  TempDir dir;
  put(dir / "tracks" / "monza.json", "x");
  fs::permissions(dir / "tracks", fs::perms::none);
  auto failed = collect_app_data_files(dir.path(), false);
  // Given back before the assertion, which leaves the test on failure; the temporary folder could
  // not be emptied otherwise.
  fs::permissions(dir / "tracks", fs::perms::owner_all);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "Permission denied (os error 13)");
}

}  // namespace
}  // namespace varnell_core::backup::exporter
