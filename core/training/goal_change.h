#pragma once

#include <filesystem>
#include <vector>

#include "base/result.h"
#include "training/training_goal.h"
#include "util/data_dir_lock.h"

// The first step of every change of "training.json", taken by a holder of training_lock: the
// data directory's lock, so that another process's change never interleaves, and the goals
// loaded under it. The caller saves while `directory` is still held.
namespace varnell_core::training {

struct GoalChange {
  util::DataDirLock directory;
  std::vector<TrainingGoal> goals;
};

// The lock's or the load's error text.
Result<GoalChange> begin_goal_change(const std::filesystem::path& data_dir);

}  // namespace varnell_core::training
