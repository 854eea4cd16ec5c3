/*
 * Reads or rewrites the whole goal list for each request. The two changes share one path:
 * training_lock, then begin_goal_change for the directory lock and a fresh list, an edit in memory
 * and one save. The edit touches only that list, so returning early leaves the stored document
 * alone.
 */
#include "training/goal_edits.h"

#include <algorithm>
#include <string>
#include <utility>

#include "training/goal_change.h"
#include "training/training_file.h"
#include "training/training_lock.h"
#include "util/clock.h"

namespace varnell_core::training {

Result<std::vector<TrainingGoal>> list_training_goals(const std::filesystem::path& data_dir) {
  VARNELL_ASSIGN_OR_RETURN(const auto held, training_lock().take());
  return load_training_goals(data_dir);
}

Result<TrainingGoal> update_training_goal(const std::filesystem::path& data_dir,
                                          const GoalPatch& patch) {
  if (patch.notes && !notes_fit(*patch.notes)) return fail(std::string(kNotesTooLong));
  VARNELL_ASSIGN_OR_RETURN(const auto held, training_lock().take());
  // Declared after `held` and so destroyed before it: the directory lock goes first, training_lock
  // last.
  VARNELL_ASSIGN_OR_RETURN(auto change, begin_goal_change(data_dir));
  auto& goals = change.goals;

  auto goal = std::find_if(goals.begin(), goals.end(),
                           [&](const TrainingGoal& g) { return g.id == patch.id; });
  if (goal == goals.end()) return fail(std::string(kGoalNotFound));
  if (patch.state) goal->state = *patch.state;
  if (patch.notes) goal->notes = *patch.notes;
  goal->updatedMs = static_cast<std::uint64_t>(util::now_unix_ms());
  // Copied before the save, since the list that `goal` points into is moved away there.
  TrainingGoal changed = *goal;
  if (auto saved = save_training_goals(data_dir, std::move(goals)); !saved)
    return fail(saved.error());
  return changed;
}

Status<> delete_training_goal(const std::filesystem::path& data_dir, std::string_view id) {
  VARNELL_ASSIGN_OR_RETURN(const auto held, training_lock().take());
  VARNELL_ASSIGN_OR_RETURN(auto change, begin_goal_change(data_dir));

  auto& goals = change.goals;
  const auto removed = std::erase_if(goals, [&](const TrainingGoal& g) { return g.id == id; });
  // Returning here also spares a rewrite that would change nothing.
  if (removed == 0) return fail(std::string(kGoalNotFound));
  return save_training_goals(data_dir, std::move(goals));
}

}  // namespace varnell_core::training
