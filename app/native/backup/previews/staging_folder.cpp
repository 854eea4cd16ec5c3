#include "app/native/backup/previews/staging_folder.h"

#include "util/remove_tree.h"

namespace varnell_app::native::backup::previews {

StagingFolder& StagingFolder::operator=(StagingFolder&& other) noexcept {
  if (this != &other) {
    reset();
    path_ = std::move(other.path_);
    other.path_.clear();
  }
  return *this;
}

void StagingFolder::reset() noexcept {
  if (path_.empty()) return;
  try {
    if (path_.has_filename())
      (void)varnell_core::util::remove_entry(path_.parent_path(), path_.filename().native());
  } catch (...) {
    // Nothing to report: a folder that stays is swept by a later job once it is stale.
  }
  path_.clear();
}

}  // namespace varnell_app::native::backup::previews
