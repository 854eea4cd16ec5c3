#pragma once

#include <filesystem>

#include "backup/archive/results.h"
#include "backup/restore/restore_types.h"
#include "base/result.h"

namespace varnell_core::backup::restore {

// Restores the backup archive at `archive_path` into `data_dir`, blocking, on its caller's
// thread. In order: refuses while the session writer has a journal; opens and validates the
// archive whole; stages and checks its database; notes whether "gt7.db" is missing (only
// ENOENT/ENOTDIR say so; another failure, a link loop among them, ends the restore with the
// system's text before any write); plans every file (plan_restore; recordings and the safety
// archive's name use the backup id's canonical form, the merge and the training goals get it
// as written); sweeps stale leftovers; with replacements, writes the safety archive (only
// what is replaced, and an empty database) and keeps the three newest; under lock_data_dir,
// extracts each addition beside its destination and renames it in without replacing
// (an existing file wins and is counted skipped), and stages each replacement beside its
// destination; merges the database; restores the training goals; under the lock again swaps
// each replacement in (RENAME_EXCHANGE). A failure before the merge's success removes what it
// wrote (the safety archive stays; a database it created when none was there goes); after it,
// a training file or a replacement that cannot be put in place is a warning. Every report
// begins with ADDRESS_WARNING.
Result<archive::RestoreReport> restore_backup_archive(const std::filesystem::path& data_dir,
                                                      const std::filesystem::path& archive_path,
                                                      const BackupOptions& options,
                                                      const RestoreHooks& hooks = {});

}  // namespace varnell_core::backup::restore
