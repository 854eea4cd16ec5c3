#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "backup/database/backup_database.h"
#include "base/result.h"

namespace varnell_core::backup::database {

// The recordings an export puts into the archive: local path -> archive entry path. A stored
// recording path matches a key when both are equal after lexical normalisation.
using ExportedRecordings = std::map<std::string, std::string>;

struct BackupSnapshot {
  std::filesystem::path path;  // handed to the archive writer, which removes it
  BackupCounts counts;
};

// A consistent, compacted copy of the data directory's "gt7.db" in the system's temporary
// directory ("varnell-backup-snapshot-<uuid>.db", created empty, exclusively and 0600 first:
// that directory is shared and the copy holds the whole database). In the copy every
// recording path becomes the archive path of an exported recording inside "recordings", or
// NULL: no local path leaves the machine. The file is removed on failure.
storage::db::DbResult<BackupSnapshot> create_backup_snapshot(const std::filesystem::path& data_dir,
                                                             const ExportedRecordings& exported);

// The same copy at a path the caller chose (created exclusively, 0600; it must not exist).
storage::db::DbResult<BackupSnapshot> create_backup_snapshot(
    const std::filesystem::path& data_dir, const ExportedRecordings& exported,
    const std::filesystem::path& snapshot_file);

}  // namespace varnell_core::backup::database
