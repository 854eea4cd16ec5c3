#include "backup/previews/backup_preview.h"

#include "util/remove_tree.h"

namespace varnell_core::backup::previews {

BackupPreview& BackupPreview::operator=(BackupPreview&& other) noexcept {
  if (this != &other) {
    remove_staged();
    token_ = std::move(other.token_);
    staged_ = std::move(other.staged_);
    other.staged_.clear();
  }
  return *this;
}

void BackupPreview::remove_staged() noexcept {
  if (staged_.empty() || !staged_.has_filename()) return;
  try {
    // A failure leaves the copy for the stale-leftover sweep of the next preview.
    util::remove_entry(staged_.parent_path(), staged_.filename().native());
  } catch (...) {
  }
  staged_.clear();
}

}  // namespace varnell_core::backup::previews
