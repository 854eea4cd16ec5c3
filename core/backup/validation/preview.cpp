/*
 * Validates a backup, stages its database as a temporary file and counts the sessions that clash
 * with the local library, giving back the manifest, that count and a fixed warning. The opened
 * archive feeds the staging, and the staged path feeds both the schema check and the comparison.
 * The first failure ends the preview with its own error.
 */
#include "backup/validation/preview.h"

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <utility>

#include "backup/archive/archive_names.h"
#include "backup/archive/journal_guard.h"
#include "backup/database/backup_database.h"
#include "backup/database/backup_validation.h"
#include "backup/exporter/leftovers.h"
#include "backup/exporter/temp_file.h"
#include "backup/validation/open_archive.h"
#include "backup/validation/stage_database.h"

namespace varnell_core::backup::validation {
namespace {

namespace sb = backup::database;

// Staged sessions whose id a local session uses with another identity. Both connections are
// closed when it returns.
storage::db::DbResult<std::uint64_t> count_conflicts(const std::filesystem::path& local_path,
                                                     const std::filesystem::path& staged_path) {
  VARNELL_ASSIGN_OR_RETURN(auto local, sb::open_backup_database(local_path));
  VARNELL_ASSIGN_OR_RETURN(auto staged, sb::open_backup_database(staged_path));
  VARNELL_ASSIGN_OR_RETURN(const auto local_sessions, sb::list_backup_sessions(local));
  VARNELL_ASSIGN_OR_RETURN(const auto staged_sessions, sb::list_backup_sessions(staged));
  std::uint64_t conflicts = 0;
  for (const auto& [id, identity] : staged_sessions) {
    const auto found = local_sessions.find(id);
    // A staged id unknown locally is new, and one with an equal identity is the same session;
    // neither counts. With local a:X, b:Y and staged a:X, b:Z, c:W the result is 1.
    if (found != local_sessions.end() && !(found->second == identity)) ++conflicts;
  }
  return conflicts;
}

}  // namespace

Result<archive::BackupPreview> preview_backup_archive(const std::filesystem::path& data_dir,
                                                      const std::filesystem::path& archive_path) {
  exporter::remove_stale_leftovers(exporter::temp_folder(), exporter::temp_database_forms());
  // Comes before the archive is opened, so a pending journal refuses the preview without the cost
  // of hashing every entry.
  VARNELL_TRY(archive::ensure_no_pending_journal(data_dir));
  VARNELL_ASSIGN_OR_RETURN(zip::BackupArchive opened, open_backup_archive(archive_path));
  // The guard must outlive count_conflicts, which opens the file by its path. That function's
  // connections are closed before the guard deletes the copy.
  VARNELL_ASSIGN_OR_RETURN(const exporter::TempFileGuard staged, stage_backup_database(opened));
  VARNELL_TRY(sb::validate_backup_database(staged.path(), opened.manifest.schemaVersion));

  std::uint64_t conflicts = 0;
  const std::filesystem::path local = data_dir / archive::kDatabaseName;
  struct stat info {};
  if (::lstat(local.c_str(), &info) == 0) {
    VARNELL_ASSIGN_OR_RETURN(conflicts, count_conflicts(local, staged.path()));
  }
  // The manifest is moved out last because the schema check above still reads from it.
  return archive::BackupPreview{
      std::move(opened.manifest), conflicts, {std::string(archive::ADDRESS_WARNING)}};
}

}  // namespace varnell_core::backup::validation
