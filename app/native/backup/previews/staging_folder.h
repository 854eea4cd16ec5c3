#pragma once

// A private folder "backup-" + UUID in the shell's cache root holding one file,
// "archive.gt7backup": the staged copy of a chosen archive or an export just written.

#include <filesystem>
#include <utility>

namespace varnell_app::native::backup::previews {

// The one owner of a staging folder: dropping it removes the folder with everything in it
// (links inside removed, never followed); a removal that fails leaves the folder silently.
// Moved, never copied: the operation that made it, then a job, the preview store or a
// restore job holds it. Any thread, one holder at a time.
class StagingFolder {
 public:
  StagingFolder() = default;  // owns nothing
  explicit StagingFolder(std::filesystem::path path) : path_(std::move(path)) {}
  StagingFolder(StagingFolder&& other) noexcept : path_(std::move(other.path_)) {
    other.path_.clear();
  }
  StagingFolder& operator=(StagingFolder&& other) noexcept;
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  ~StagingFolder() { reset(); }

  // Removes the folder now; afterwards it owns nothing.
  void reset() noexcept;
  // Gives up the folder without removing it (its path, for a new owner); afterwards it owns
  // nothing.
  std::filesystem::path release() noexcept { return std::exchange(path_, {}); }

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path archive() const { return path_ / kArchiveName; }

  static constexpr const char* kArchiveName = "archive.gt7backup";

 private:
  std::filesystem::path path_;  // empty when it owns nothing
};

}  // namespace varnell_app::native::backup::previews
