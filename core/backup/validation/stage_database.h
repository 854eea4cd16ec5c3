#pragma once

#include "backup/exporter/temp_file.h"
#include "backup/zip/entry_reading.h"
#include "base/result.h"

namespace varnell_core::backup::validation {

// Writes the archive's "gt7.db" entry (the manifest's exact name; absent: "backup database is
// missing") into a fresh "varnell-restore-database-<uuid>.db" of the temporary folder, checked
// again against the manifest's size and SHA-256 on the way (extract_backup_entry's texts),
// flushed to the disk and closed. The file is created O_EXCL|O_NOFOLLOW with mode 0600: the
// folder is shared and the copy holds a whole library. The guard deletes it with its
// "-journal", "-wal" and "-shm" when dropped; on failure nothing of the staging is left.
Result<exporter::TempFileGuard> stage_backup_database(const zip::BackupArchive& archive);

}  // namespace varnell_core::backup::validation
