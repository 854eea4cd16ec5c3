/*
 * Locks first and loads second, so the goals in the returned pair were read under the very lock
 * the caller goes on holding.
 */
#include "training/goal_change.h"

#include <utility>

#include "training/training_file.h"

namespace varnell_core::training {

Result<GoalChange> begin_goal_change(const std::filesystem::path& data_dir) {
  VARNELL_ASSIGN_OR_RETURN(auto directory, util::lock_data_dir(data_dir));
  VARNELL_ASSIGN_OR_RETURN(auto goals, load_training_goals(data_dir));
  return GoalChange{std::move(directory), std::move(goals)};
}

}  // namespace varnell_core::training
