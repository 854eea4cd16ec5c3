/*
 * Names the temporary files of an export and deletes them again through a guard. The two factories
 * only compose a path with a fresh UUID and wrap it. The caller creates the file there, and the
 * guard's destructor unlinks it unless keep() came first.
 */
#include "backup/exporter/temp_file.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "util/unicode.h"
#include "util/uuid.h"

namespace varnell_core::backup::exporter {

TempFileGuard::TempFileGuard(std::filesystem::path path, bool database)
    : path_(std::move(path)), database_(database) {}

TempFileGuard::TempFileGuard(TempFileGuard&& other) noexcept
    : path_(std::move(other.path_)), database_(other.database_), kept_(other.kept_) {
  other.kept_ = true;  // the moved-from guard owns nothing
}

TempFileGuard::~TempFileGuard() {
  if (kept_ || path_.empty()) return;
  ::unlink(path_.c_str());
  if (!database_) return;
  // The suffix goes onto the complete file name, so "a.db" also takes "a.db-wal" with it.
  for (const char* suffix : {"-journal", "-wal", "-shm"})
    ::unlink((path_.string() + suffix).c_str());
}

std::filesystem::path temp_folder() {
  const char* tmp = std::getenv("TMPDIR");
  if (tmp != nullptr && *tmp != '\0') return tmp;
  return "/tmp";
}

TempFileGuard temp_database_path(std::string_view purpose) {
  return TempFileGuard(
      temp_folder() / ("varnell-" + std::string(purpose) + "-" + util::new_uuid_v4() + ".db"),
      true);
}

Result<TempFileGuard> export_temp_path(const std::filesystem::path& destination) {
  const std::string name = destination.filename().string();
  // filename() is empty for a path that ends in a separator, so "/backups/" is refused here as
  // well.
  if (name.empty() || name == "." || name == "..")
    return fail("backup destination has no file name");
  const std::string temp_name = "." + util::utf8_lossy(name) + "." + util::new_uuid_v4() + ".tmp";
  return TempFileGuard(destination.parent_path() / temp_name);
}

}  // namespace varnell_core::backup::exporter
