#include "training/goal_change.h"

#include <utility>

#include "training/training_file.h"

namespace varnell_core::training {

Result<GoalChange> begin_goal_change(const std::filesystem::path& data_dir) {
  auto directory = util::lock_data_dir(data_dir);
  if (!directory) return fail(std::move(directory).error());
  auto goals = load_training_goals(data_dir);
  if (!goals) return fail(std::move(goals).error());
  return GoalChange{std::move(*directory), std::move(*goals)};
}

}  // namespace varnell_core::training
