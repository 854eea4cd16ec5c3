#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

// The temporary files of the backup operations and the names they take.
namespace varnell_core::backup::exporter {

// Owns a temporary file's path: dropped without keep(), it deletes the file (and, for a
// database, the "-journal", "-wal" and "-shm" files SQLite may leave beside it), ignoring a
// failed deletion. It holds no open file. Move-only.
class TempFileGuard {
 public:
  explicit TempFileGuard(std::filesystem::path path, bool database = false);
  ~TempFileGuard();
  TempFileGuard(TempFileGuard&& other) noexcept;
  TempFileGuard& operator=(TempFileGuard&&) = delete;
  TempFileGuard(const TempFileGuard&) = delete;
  TempFileGuard& operator=(const TempFileGuard&) = delete;

  const std::filesystem::path& path() const { return path_; }
  bool kept() const { return kept_; }
  void keep() { kept_ = true; }

 private:
  std::filesystem::path path_;
  bool database_ = false;
  bool kept_ = false;
};

// The system's temporary folder: $TMPDIR when set and not empty, else "/tmp". Not checked.
std::filesystem::path temp_folder();

// "varnell-" + purpose + "-" + a fresh UUID + ".db" in the temporary folder, as a database
// guard. Creates nothing; never fails.
TempFileGuard temp_database_path(std::string_view purpose);

// "." + the destination's file name + "." + a fresh UUID + ".tmp" in the destination's
// folder (a bare name stays bare). A destination without a file name (empty, a root, ending
// in ".." or ".") fails with "backup destination has no file name". Creates nothing.
Result<TempFileGuard> export_temp_path(const std::filesystem::path& destination);

}  // namespace varnell_core::backup::exporter
