/*
 * Checks merging the goals of a backup into the local training file. Each backup goal first gets a
 * local session id, from the given map or as "backup:" plus the backup id and the old session, and
 * is then compared with the goals already there. Duplicates are skipped and counted, the rest are
 * appended, and the file is written only if something was added. A refused restore leaves the
 * local file as it was.
 */
#include "training/training_restore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/paths.h"
#include "support/training_goals.h"
#include "training/training_file.h"

namespace varnell_core::training {
namespace {

using varnell_test::read_file;
using varnell_test::TempDir;
using varnell_test::training::goal;
using varnell_test::training::goals;
using varnell_test::training::store;

const std::map<std::string, std::string> kNoSessions;

std::vector<TrainingGoal> stored(const std::filesystem::path& dir) {
  auto loaded = load_training_goals(dir);
  // ADD_FAILURE records the error without returning, which the ASSERT macros cannot do in a
  // function that returns a value.
  if (!loaded) ADD_FAILURE() << loaded.error();
  return loaded ? *loaded : std::vector<TrainingGoal>{};
}

TEST(RestoreTrainingGoals, AppendsBackupGoalsUnderTheirLocalSessions) {
  TempDir dir;
  store(dir.path(), goals(2));
  auto backup = goals(2, 10, "OLD");
  backup[1].source.sessionId = "GONE";
  // OLD is in the map and becomes NEW. GONE is not, so it becomes "backup:B1:GONE". Both goals are
  // added and none is skipped, hence the counts 2 and 0.
  auto restored = restore_training_goals(dir.path(), backup, "B1", {{"OLD", "NEW"}});
  ASSERT_TRUE(restored.ok()) << restored.error();
  EXPECT_EQ(*restored, (RestoreCounts{2, 0}));

  auto expected = goals(2);
  expected.push_back(backup[0]);
  expected.back().source.sessionId = "NEW";
  expected.push_back(backup[1]);
  expected.back().source.sessionId = "backup:B1:GONE";
  EXPECT_EQ(stored(dir.path()), expected);
}

TEST(RestoreTrainingGoals, AnUnmappedSessionGetsABackupIdAndRepeatsOfItAreSkipped) {
  TempDir dir;
  auto first = goal(5, "X");
  auto repeat = goal(6, "X");
  repeat.zone = first.zone;  // the same session, zone and exercise under another id
  // Nothing is stored locally, so the second goal can only be a duplicate of the first: goals
  // added in the same restore count for the comparison too.
  auto restored = restore_training_goals(dir.path(), {first, repeat}, "B1", kNoSessions);
  ASSERT_TRUE(restored.ok()) << restored.error();
  EXPECT_EQ(*restored, (RestoreCounts{1, 1}));
  const auto now = stored(dir.path());
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0].id, "g5");
  EXPECT_EQ(now[0].source.sessionId, "backup:B1:X");
}

TEST(RestoreTrainingGoals, OnlyDuplicatesWriteNothing) {
  // By id, and by session, zone and exercise once the session is mapped.
  auto by_exercise = goal(1, "OLD");
  // With another id, this goal matches only after OLD is mapped to S: session, zone and exercise
  // then equal those of a local goal. The other backup goal matches by its id.
  by_exercise.id = "other";
  const std::vector<TrainingGoal> backup = {goal(0), by_exercise};

  TempDir dir;
  store(dir.path(), goals(2));
  const std::string before = read_file(dir / "training.json");
  // Any .bak1 is cleared first, so that finding one after the restore would prove a write.
  std::filesystem::remove(dir / "training.bak1");
  auto restored = restore_training_goals(dir.path(), backup, "B1", {{"OLD", "S"}});
  ASSERT_TRUE(restored.ok()) << restored.error();
  EXPECT_EQ(*restored, (RestoreCounts{0, 2}));
  EXPECT_EQ(read_file(dir / "training.json"), before);
  EXPECT_FALSE(std::filesystem::exists(dir / "training.bak1"));

  // No backup goal at all, and no local file: it stays missing.
  TempDir empty;
  auto none = restore_training_goals(empty.path(), {}, "B1", kNoSessions);
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_EQ(*none, (RestoreCounts{0, 0}));
  EXPECT_FALSE(std::filesystem::exists(empty / "training.json"));
}

TEST(RestoreTrainingGoals, PassingTheLimitFailsAndKeepsTheLocalFile) {
  TempDir dir;
  store(dir.path(), goals(195));
  const std::string before = read_file(dir / "training.json");
  // 195 and 10 make 205, past the limit of 200. The five that would still fit are not added
  // either.
  auto restored = restore_training_goals(dir.path(), goals(10, 500), "B1", kNoSessions);
  ASSERT_FALSE(restored.ok());
  EXPECT_EQ(restored.error(), kRestoreLimitReached);
  EXPECT_EQ(read_file(dir / "training.json"), before);

  // Five fit exactly; duplicates do not count towards the limit.
  auto five = goals(5, 500);
  // The sixth goal is already stored. It is skipped, and 195 and 5 make exactly 200.
  five.push_back(goal(0));
  auto fits = restore_training_goals(dir.path(), five, "B1", kNoSessions);
  ASSERT_TRUE(fits.ok()) << fits.error();
  EXPECT_EQ(*fits, (RestoreCounts{5, 1}));
  EXPECT_EQ(stored(dir.path()).size(), 200u);
}

TEST(RestoreTrainingGoals, RefusesATrainingFileThatIsNoRegularFile) {
  struct Case {
    const char* name;
    bool link;
  };
  const Case cases[] = {
      {"training.json", false}, {"training.tmp", false}, {"training.bak1", false},
      {"training.json", true},  {"training.bak1", true},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // The link's target is a valid empty document, so following the link would work. The refusal
    // must therefore come from the kind of file, and the target must stay unchanged.
    varnell_test::write_file(dir / "elsewhere.json", "{\"version\":1,\"goals\":[]}");
    if (c.link)
      std::filesystem::create_symlink(dir / "elsewhere.json", dir / c.name);
    else
      std::filesystem::create_directory(dir / c.name);
    auto restored = restore_training_goals(dir.path(), goals(1), "B1", kNoSessions);
    ASSERT_FALSE(restored.ok()) << c.name;
    // The message ends with the name of the file in the way.
    EXPECT_EQ(restored.error(), std::string(kNotOwnedRegularFile) + c.name) << c.link;
    EXPECT_EQ(read_file(dir / "elsewhere.json"), "{\"version\":1,\"goals\":[]}");
  }
}

TEST(RestoreTrainingGoals, AnUnreadableLocalFileStopsTheRestore) {
  TempDir dir;
  // Version 2 is refused on loading. Treating such a file as empty would replace the user's goals
  // with those of the backup.
  varnell_test::write_file(dir / "training.json", "{\"version\":2,\"goals\":[]}");
  auto restored = restore_training_goals(dir.path(), goals(1), "B1", kNoSessions);
  ASSERT_FALSE(restored.ok());
  EXPECT_EQ(restored.error(), kInvalidTrainingData);
  EXPECT_EQ(read_file(dir / "training.json"), "{\"version\":2,\"goals\":[]}");
}

}  // namespace
}  // namespace varnell_core::training
