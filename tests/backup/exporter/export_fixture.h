#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "storage/db/session_database.h"
#include "support/paths.h"

// Data directories and a private temporary folder for the export's tests.
namespace varnell_test::exporter {

namespace fs = std::filesystem;

// TMPDIR points at a fresh folder for the object's life, so a test sees every temporary file
// the export makes.
class ScopedTmpdir {
 public:
  ScopedTmpdir() : folder_(dir_.path() / "tmp") {
    fs::create_directory(folder_);
    if (const char* old = std::getenv("TMPDIR")) saved_ = old;
    ::setenv("TMPDIR", folder_.c_str(), 1);
  }
  ~ScopedTmpdir() {
    if (saved_) {
      ::setenv("TMPDIR", saved_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }
  const fs::path& path() const { return folder_; }
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder_))
      found.push_back(entry.path().filename().string());
    return found;
  }

 private:
  TempDir dir_;
  fs::path folder_;
  std::optional<std::string> saved_;
};

inline void put(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  write_file(path, bytes);
}

// A file of `size` bytes that takes no disk space.
inline void put_sparse(const fs::path& path, std::uint64_t size) {
  fs::create_directories(path.parent_path());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0)
    throw std::runtime_error("cannot make " + path.string());
  ::close(fd);
}

// Sets an entry's modification time `seconds` into the past (a link itself, not its target).
inline void age(const fs::path& path, long seconds) {
  timespec times[2];
  ::clock_gettime(CLOCK_REALTIME, &times[0]);
  times[0].tv_sec -= seconds;
  times[1] = times[0];
  if (::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
    throw std::runtime_error("cannot age " + path.string());
}

// Adds a session row to the data directory's "gt7.db" (created when missing).
inline void add_session(const fs::path& data_dir, const std::string& id,
                        std::optional<std::string> recording_path) {
  auto db = varnell_core::storage::db::open_database_in(data_dir);
  if (!db) throw std::runtime_error(db.error().message);
  auto added = db->execute(
      "INSERT INTO sessions(id,started_ms,ended_ms,car_code,car_name,track_name,source,"
      "recording_path,status) VALUES(?1,1,2,24,'Mazda RX-7','Spa','live',?2,'closed')",
      id, recording_path);
  if (!added) throw std::runtime_error(added.error().message);
}

}  // namespace varnell_test::exporter
