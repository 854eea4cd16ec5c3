#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "training/goal_params.h"
#include "training/training_goal.h"

// Listing, changing and deleting stored goals. Each takes training_lock for its whole load,
// change and save (kPoisonedLock at once when it is marked failed) and, to write, the data
// directory's lock; a failure writes nothing. Any thread.
namespace varnell_core::training {

inline constexpr std::string_view kGoalNotFound = "goal not found";
inline constexpr std::string_view kNotesTooLong = "notes are too long";

// The stored goals in stored order; a missing file gives none and makes no file.
Result<std::vector<TrainingGoal>> list_training_goals(const std::filesystem::path& data_dir);

// Sets the given state and notes of the first goal with the patch's id, and `updatedMs` to
// now (also for a patch with only an id). kNotesTooLong above 2,000 characters, tested
// before the lock; kGoalNotFound for an unknown id.
Result<TrainingGoal> update_training_goal(const std::filesystem::path& data_dir,
                                          const GoalPatch& patch);

// Removes every goal with that id; kGoalNotFound when none has it. The last one removed
// leaves a document without goals.
Status<> delete_training_goal(const std::filesystem::path& data_dir, std::string_view id);

}  // namespace varnell_core::training
