/*
 * Keeps readable and writable paths in two independent sets, so recording a path for one use
 * grants nothing for the other.
 */
#include "app/lib/state/file_access.h"

namespace varnell_app::lib::state {

void FileAccess::record_readable_path(std::string_view path) {
  // Copied before locking, so the allocation for the text doesn't lengthen the lock.
  std::string copy(path);
  std::lock_guard lock(readable_mutex_);
  readable_.insert(std::move(copy));
}

void FileAccess::record_writable_path(std::string_view path) {
  std::string copy(path);
  std::lock_guard lock(writable_mutex_);
  writable_.insert(std::move(copy));
}

bool FileAccess::is_readable_path(std::string_view path) {
  std::lock_guard lock(readable_mutex_);
  return readable_.contains(path);
}

bool FileAccess::is_writable_path(std::string_view path) {
  std::lock_guard lock(writable_mutex_);
  return writable_.contains(path);
}

}  // namespace varnell_app::lib::state
