/*
 * Refuses to go on while a journal entry exists in the data directory, treating only proven
 * absence as success.
 */
#include "backup/archive/journal_guard.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "util/os_error.h"

namespace varnell_core::backup::archive {

Status<> ensure_no_pending_journal(const std::filesystem::path& data_dir) {
  const auto journal = data_dir / kPendingJournalName;
  struct stat info {};
  if (::lstat(journal.c_str(), &info) == 0) return fail(std::string(kPendingJournalRefusal));
  // Saved at once, since later calls may overwrite errno.
  const int error = errno;
  if (error == ENOENT || error == ENOTDIR) return ok_status();
  return fail("cannot inspect session writer journal: " + util::os_error_text(error));
}

}  // namespace varnell_core::backup::archive
