#pragma once

#include <filesystem>

#include "backup/archive/results.h"
#include "base/result.h"

namespace varnell_core::backup::validation {

// The preview of the staged archive at `archive_path` for the data directory `data_dir`:
// first the stale database copies of killed previews and restores leave the temporary folder
// (over an hour old); then the session writer's journal refuses (ensure_no_pending_journal),
// the archive is opened and validated whole (open_backup_archive), its database is staged
// (stage_backup_database) and checked (validate_backup_database against the manifest's
// schema), and its sessions are compared with the local "gt7.db": a session counts as
// conflicting when a local one has its id but another start, source or car. The local
// database is looked at without following a link; without it (or its metadata) the count is
// 0 and nothing is opened or created; otherwise it is opened read-only with query_only on.
// Every text passes through unchanged. Nothing in the data directory changes, no data
// operation is needed, and the staged copy is gone when it returns. Blocking.
Result<archive::BackupPreview> preview_backup_archive(const std::filesystem::path& data_dir,
                                                      const std::filesystem::path& archive_path);

}  // namespace varnell_core::backup::validation
