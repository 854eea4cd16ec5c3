#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "training/training_goal.h"

// Merging the goals of a backup into the local "training.json". Local goals always win:
// nothing is merged field by field.
namespace varnell_core::training {

inline constexpr std::string_view kNotOwnedRegularFile =
    "training restore destination is not an owned regular file: ";
inline constexpr std::string_view kRestoreLimitReached =
    "training goal limit reached (200); local goals were preserved";

struct RestoreCounts {
  std::size_t added = 0;
  std::size_t skipped = 0;  // backup goals already here, by id or by session, zone and exercise

  bool operator==(const RestoreCounts&) const = default;
};

// Under training_lock (kPoisonedLock when it is marked failed) and the data directory's
// lock: refuses a training file name that is a directory, a link or anything but a regular
// file (kNotOwnedRegularFile and the bare name), loads the local goals, then appends each
// backup goal (as parse_training_data read it) in order, its source session re-pointed
// through `session_ids` (backup id -> local id) or, when the map has none, named
// "backup:<backup_id>:<old id>". A goal whose id, or whose session, zone and exercise, the
// list already holds is skipped; one that would be the 201st fails the whole restore with
// kRestoreLimitReached. Nothing is written when no goal was added (a missing file stays
// missing) or on any failure.
Result<RestoreCounts> restore_training_goals(const std::filesystem::path& data_dir,
                                             std::vector<TrainingGoal> backup_goals,
                                             std::string_view backup_id,
                                             const std::map<std::string, std::string>& session_ids);

}  // namespace varnell_core::training
