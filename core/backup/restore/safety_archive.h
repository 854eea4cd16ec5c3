#pragma once

#include <filesystem>
#include <set>
#include <span>
#include <string>

#include "backup/restore/restore_types.h"
#include "base/result.h"

// What a restore keeps of the local files it replaces, and the sweep of what a killed
// restore left behind.
namespace varnell_core::backup::restore {

inline constexpr std::size_t kKeptSafetyArchives = 3;

// Writes "backups" / "pre-restore-" + `folder_id` + "-" + a fresh UUID + ".gt7backup" in the
// safety form (write_safety_archive over the replacements' names: their local files and an
// empty database) and then leaves only the kKeptSafetyArchives newest archives of that form
// in "backups". The path must pass check_restore_destination (its text); a "backups" that
// cannot be made fails with "could not prepare settings safety archive: " + the system's
// text, the export with "could not create settings safety archive: " + its text. Gives the
// archive's path.
Result<std::filesystem::path> write_restore_safety_archive(
    const std::filesystem::path& data_dir, const std::string& folder_id,
    std::span<const PlannedFile> replacements);

// Keeps the `keep` newest regular files "pre-restore-" + text + "-" + UUID + ".gt7backup" of
// `backups` by modification time (lstat: a link is never followed or counted) and deletes
// the others; failures ignored.
void prune_safety_archives(const std::filesystem::path& backups, std::size_t keep);

// Removes, over an hour old, ".restore-U.tmp" and ".restore-old-U.tmp" in the data directory
// and each of `folders`; the safety archive's export temporaries in "backups" (when it is a
// real folder); the staged and snapshot database copies in the temporary folder.
void sweep_restore_leftovers(const std::filesystem::path& data_dir,
                             const std::set<std::filesystem::path>& folders);

}  // namespace varnell_core::backup::restore
