/*
 * Copies an opened archive's database entry into a newly created temporary file and returns the
 * guard that owns it. The guard exists before the file does, so a failure in extracting, flushing
 * or closing removes the partial copy.
 */
#include "backup/validation/stage_database.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "backup/archive/archive_names.h"
#include "backup/exporter/unique_fd.h"
#include "util/os_error.h"

namespace varnell_core::backup::validation {

Result<exporter::TempFileGuard> stage_backup_database(const zip::BackupArchive& archive) {
  if (!archive.entries.contains(archive::kDatabaseName)) return fail("backup database is missing");
  exporter::TempFileGuard staged = exporter::temp_database_path("restore-database");
  exporter::UniqueFd file(
      ::open(staged.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (file.get() < 0) {
    // Saved first, since keep() might change errno before the text is made.
    const int error = errno;
    staged.keep();  // whatever stands at the name is not ours to delete
    return fail(util::os_error_text(error));
  }
  VARNELL_TRY(zip::extract_backup_entry(archive, archive::kDatabaseName, file.get()));
  if (::fsync(file.get()) != 0) return fail(util::os_error_text(errno));
  // Closed explicitly so that a close error fails the staging instead of being lost in the
  // destructor.
  if (file.reset() != 0) return fail(util::os_error_text(errno));
  return staged;
}

}  // namespace varnell_core::backup::validation
