#pragma once

// What a backup preview leaves for the restore that follows it: its token and the staged
// copy of the chosen archive. The shell keeps these in its map of previews by token; the
// preview requests fill the map, a restore or a discard takes an entry out of it. This is
// the least form of the held preview (token and staged copy); the preview store of the
// backup requests replaces it.

#include <filesystem>
#include <string>

namespace varnell_core::backup::previews {

// Owns its staged files: dropping it removes them (a link there is removed, not followed).
// Moved, never copied; owned by whoever holds it (the shell's map, under its lock).
class BackupPreview {
 public:
  BackupPreview(std::string token, std::filesystem::path staged)
      : token_(std::move(token)), staged_(std::move(staged)) {}
  BackupPreview(BackupPreview&& other) noexcept
      : token_(std::move(other.token_)), staged_(std::move(other.staged_)) {
    other.staged_.clear();
  }
  BackupPreview& operator=(BackupPreview&& other) noexcept;
  BackupPreview(const BackupPreview&) = delete;
  BackupPreview& operator=(const BackupPreview&) = delete;
  ~BackupPreview() { remove_staged(); }

  const std::string& token() const { return token_; }
  const std::filesystem::path& staged() const { return staged_; }

 private:
  void remove_staged() noexcept;

  std::string token_;
  std::filesystem::path staged_;  // empty once moved from
};

}  // namespace varnell_core::backup::previews
