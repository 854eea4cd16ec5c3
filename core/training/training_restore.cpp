/*
 * Merges backup goals into the local list in memory and saves once at the end, so an early return
 * writes no goals. Control runs from the in-process lock through the file checks to
 * begin_goal_change; each goal is then given its local session id, compared with the growing list,
 * and appended or counted as skipped.
 */
#include "training/training_restore.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <utility>

#include "training/goal_change.h"
#include "training/training_file.h"
#include "training/training_lock.h"
#include "util/os_error.h"

namespace varnell_core::training {

namespace {

// Each training file that exists is a regular file of its own, not a link to one elsewhere
// nor a folder the save would fail on.
Status<> check_training_files(const std::filesystem::path& data_dir) {
  for (std::string_view name : {kTrainingFileName, kTrainingTemporaryName, kTrainingCopyName}) {
    struct stat st {};
    // lstat describes a link itself rather than its target, so a link to a regular file fails the
    // S_ISREG test too.
    if (::lstat((data_dir / name).c_str(), &st) != 0) {
      if (errno == ENOENT || errno == ENOTDIR) continue;
      return fail(util::os_message(errno));
    }
    if (!S_ISREG(st.st_mode)) return fail(std::string(kNotOwnedRegularFile) + std::string(name));
  }
  return ok_status();
}

bool already_held(const std::vector<TrainingGoal>& goals, const TrainingGoal& goal) {
  return std::any_of(goals.begin(), goals.end(), [&](const TrainingGoal& held) {
    return held.id == goal.id ||
           same_exercise(held, goal.source.sessionId, goal.zone, goal.exercise);
  });
}

}  // namespace

Result<RestoreCounts> restore_training_goals(
    const std::filesystem::path& data_dir, std::vector<TrainingGoal> backup_goals,
    std::string_view backup_id, const std::map<std::string, std::string>& session_ids) {
  VARNELL_ASSIGN_OR_RETURN(const auto held, training_lock().take());
  if (auto checked = check_training_files(data_dir); !checked) return fail(checked.error());
  VARNELL_ASSIGN_OR_RETURN(auto change, begin_goal_change(data_dir));

  auto& merged = change.goals;
  const std::size_t local_count = merged.size();
  RestoreCounts counts;
  for (auto& goal : backup_goals) {
    // A reference, so the goal itself is rewritten before already_held compares its session. With
    // backup id "b1" and no mapping, session "s7" becomes "backup:b1:s7".
    std::string& session_id = goal.source.sessionId;
    if (auto local = session_ids.find(session_id); local != session_ids.end())
      session_id = local->second;
    else
      session_id = "backup:" + std::string(backup_id) + ":" + session_id;
    // Goals appended earlier in this loop count as held, so a duplicate within the backup is
    // skipped as well.
    if (already_held(merged, goal)) {
      ++counts.skipped;
      continue;
    }
    // Comes after the duplicate test, so a full list still passes a backup that brings nothing
    // new.
    if (merged.size() >= kMaxTrainingGoals) return fail(std::string(kRestoreLimitReached));
    merged.push_back(std::move(goal));
  }
  counts.added = merged.size() - local_count;
  if (counts.added == 0) return counts;
  if (auto saved = save_training_goals(data_dir, std::move(merged)); !saved)
    return fail(saved.error());
  return counts;
}

}  // namespace varnell_core::training
