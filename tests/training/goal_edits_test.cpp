/*
 * Exercises listing, updating and deleting goals against a training.json in a temporary folder,
 * checking both the returned result and the bytes on disk. A test stores a known list, calls an
 * operation and then reads the list or the file again. A refused call must leave the document
 * exactly as it was. The last test covers the lock shared by the whole process: once a holder has
 * failed, list, update, delete and restore all answer with kPoisonedLock.
 */
#include "training/goal_edits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/paths.h"
#include "support/training_goals.h"
#include "training/training_file.h"
#include "training/training_lock.h"
#include "training/training_restore.h"

namespace varnell_core::training {
namespace {

using varnell_test::read_file;
using varnell_test::TempDir;
using varnell_test::training::goals;
using varnell_test::training::store;

using varnell_test::training::repeat;

TEST(ListTrainingGoals, AnswersStoredOrderAndMakesNoFile) {
  TempDir dir;
  // The folder "data" does not exist yet. That reads as an empty list, not as an error, and
  // listing must not create the folder.
  auto none = list_training_goals(dir / "data");
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_TRUE(none->empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "data"));

  auto three = goals(3);
  // With the ends swapped the stored order is no longer the id order, so an answer sorted by id
  // would not match.
  std::swap(three[0], three[2]);
  store(dir.path(), three);
  auto listed = list_training_goals(dir.path());
  ASSERT_TRUE(listed.ok()) << listed.error();
  EXPECT_EQ(*listed, three);
}

TEST(UpdateTrainingGoal, ChangesOnlyWhatThePatchGives) {
  TempDir dir;
  store(dir.path(), goals(3));
  const auto before = goals(3);

  // A patch with neither state nor notes still counts as an edit: updatedMs moves on and every
  // other field stays.
  auto touched = update_training_goal(dir.path(), {"g1", std::nullopt, std::nullopt});
  ASSERT_TRUE(touched.ok()) << touched.error();
  TrainingGoal expected = before[1];
  // The new time cannot be known beforehand, so it is taken over here and checked on its own
  // below.
  expected.updatedMs = touched->updatedMs;
  EXPECT_EQ(*touched, expected);
  EXPECT_GT(touched->updatedMs, before[1].updatedMs);

  auto changed = update_training_goal(dir.path(), {"g1", GoalState::Completed, "good"});
  ASSERT_TRUE(changed.ok()) << changed.error();
  // Absent notes keep the "good" of the edit before, and a completed goal may go back to planned.
  auto back = update_training_goal(dir.path(), {"g1", GoalState::Planned, std::nullopt});
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(back->state, GoalState::Planned);
  EXPECT_EQ(back->notes, "good");
  EXPECT_EQ(back->createdMs, before[1].createdMs);

  auto now = list_training_goals(dir.path());
  ASSERT_TRUE(now.ok()) << now.error();
  EXPECT_EQ((*now)[0], before[0]);
  EXPECT_EQ((*now)[1], *back);
  EXPECT_EQ((*now)[2], before[2]);
}

TEST(UpdateTrainingGoal, CountsNotesInCharacters) {
  TempDir dir;
  store(dir.path(), goals(1));
  const std::string fits = repeat("\xE2\x82\xAC", 2000);  // 6,000 bytes
  auto kept = update_training_goal(dir.path(), {"g0", std::nullopt, fits});
  ASSERT_TRUE(kept.ok()) << kept.error();
  EXPECT_EQ(kept->notes, fits);

  const std::string before = read_file(dir / "training.json");
  // One more character makes 2,001 and is refused, although 2,000 characters of three bytes each
  // were accepted: the limit does not count bytes.
  auto refused = update_training_goal(dir.path(), {"g0", std::nullopt, fits + "x"});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), kNotesTooLong);
  EXPECT_EQ(read_file(dir / "training.json"), before);
}

TEST(UpdateTrainingGoal, UnknownIdWritesNothing) {
  TempDir dir;
  store(dir.path(), goals(2));
  const std::string before = read_file(dir / "training.json");
  // The store holds g0 and g1. "G0" shows that ids are compared with their case, and an empty id
  // is an ordinary miss.
  for (const char* id : {"g9", "", "G0"}) {
    auto refused = update_training_goal(dir.path(), {id, GoalState::Completed, std::nullopt});
    ASSERT_FALSE(refused.ok()) << id;
    EXPECT_EQ(refused.error(), kGoalNotFound);
  }
  EXPECT_EQ(read_file(dir / "training.json"), before);
  // A first save into a fresh folder makes no .bak1, so finding one here would mean that the
  // refused call had saved.
  EXPECT_FALSE(std::filesystem::exists(dir / "training.bak1"));
}

TEST(DeleteTrainingGoal, RemovesTheGoalAndLeavesAnEmptyDocumentAtTheEnd) {
  TempDir dir;
  store(dir.path(), goals(2));
  ASSERT_TRUE(delete_training_goal(dir.path(), "g0").ok());
  EXPECT_EQ(read_file(dir / "training.json"), serialize_training_data({goals(2)[1]}));
  auto missing = delete_training_goal(dir.path(), "g0");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), kGoalNotFound);
  ASSERT_TRUE(delete_training_goal(dir.path(), "g1").ok());
  EXPECT_EQ(read_file(dir / "training.json"), R"({"version":1,"goals":[]})");

  TempDir empty;
  // A missing file holds no goals, so deleting from it is a miss too and must not create the file.
  EXPECT_EQ(delete_training_goal(empty.path(), "").error(), kGoalNotFound);
  EXPECT_FALSE(std::filesystem::exists(empty / "training.json"));
}

// The lock is the process's own and its mark is never cleared: each of these runs in a child
// process of its own.
TEST(TrainingLockDeathTest, AfterAFailureInsideEveryHolderIsRefused) {
  // Failed assertions in the child would not reach the parent, so each step reports by exit code:
  // 10 when the lock was not taken, 11 to 14 when list, update, delete or restore was not refused,
  // 15 for the notes check and 16 for a changed file.
  EXPECT_EXIT(
      {
        TempDir dir;
        store(dir.path(), goals(1));
        try {
          // The guard has to live inside the try block: unwinding then destroys it while the
          // exception is in flight, which marks the lock as failed.
          auto held = training_lock().take();
          if (!held) std::exit(10);
          throw std::runtime_error("failed inside");
        } catch (const std::runtime_error&) {
        }
        const std::string before = read_file(dir / "training.json");
        const auto refused = [](const auto& result) {
          return !result.ok() && result.error() == kPoisonedLock;
        };
        if (!refused(list_training_goals(dir.path()))) std::exit(11);
        if (!refused(update_training_goal(dir.path(), {"g0", GoalState::Completed, "x"})))
          std::exit(12);
        if (!refused(delete_training_goal(dir.path(), "g0"))) std::exit(13);
        if (!refused(restore_training_goals(dir.path(), goals(1, 5), "B", {}))) std::exit(14);
        // The notes are tested before the lock.
        auto long_notes =
            update_training_goal(dir.path(), {"g0", std::nullopt, std::string(2001, 'x')});
        if (long_notes.ok() || long_notes.error() != kNotesTooLong) std::exit(15);
        if (read_file(dir / "training.json") != before) std::exit(16);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace varnell_core::training
