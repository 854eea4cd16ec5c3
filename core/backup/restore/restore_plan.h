#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "backup/restore/restore_types.h"
#include "backup/zip/entry_reading.h"
#include "base/result.h"
#include "training/training_goal.h"

// The restore's plan: where each file of a validated archive goes, read without writing
// anything in the data directory.
namespace varnell_core::backup::restore {

struct RestorePlan {
  std::vector<PlannedFile> additions;
  std::vector<PlannedFile> replacements;
  RecordingPathMap recordings;
  std::optional<std::vector<training::TrainingGoal>> training;  // when the archive has goals
  std::uint64_t skipped = 0;
  std::vector<std::string> warnings;
  std::set<std::filesystem::path> folders;  // every destination's folder (for the sweep)
};

// Plans every manifest entry in list order: "gt7.db" is left to the merge; "training.json"
// is read (extract_backup_entry's texts) and parsed; a recording goes below "recordings" /
// "imported" / `folder_id` (the canonical backup id), under a second name
// (stem + "-" + 12 digest digits + "." + extension) when a different file holds the first;
// any other name passes check_backup_path and lands at its own name, replaced when its kind
// is chosen in `options` and a local file stands there, added when none does, else kept
// (with the warning of its kind). Every destination passes check_restore_destination. The
// first failure is the restore's.
Result<RestorePlan> plan_restore(const zip::BackupArchive& archive,
                                 const std::filesystem::path& data_dir,
                                 const std::string& folder_id, const BackupOptions& options);

// Whether something (a link included) stands at `path`: false only for ENOENT/ENOTDIR.
bool entry_exists(const std::filesystem::path& path);

}  // namespace varnell_core::backup::restore
