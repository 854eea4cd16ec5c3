#pragma once

#include <chrono>
#include <filesystem>
#include <string_view>

#include "base/result.h"

// The lock that makes a read-merge-write of a data-directory file one unit across processes:
// an advisory lock (flock(2)) on the directory's "varnell.lock". Two programs (the desktop
// app, varnell-devtools, a second instance) working on one data directory each take it
// around reading, merging and replacing a shared file (the track pack, the world circuits,
// learned track files, the database upgrade), beside the in-process mutexes those already
// hold. It also excludes threads of one process (each holder opens the file anew), so it is
// never taken twice by one thread: a nested take waits out the whole wait and fails.
namespace varnell_core::util {

inline constexpr std::string_view kDataDirLockFileName = "varnell.lock";
// How long a holder may keep another waiting; a merge of the largest pack takes a few seconds.
inline constexpr std::chrono::milliseconds kDataDirLockWait{10'000};
inline constexpr std::string_view kDataDirLockTimeout = "timed out waiting for app data writes";

// Held until it goes (move-only). Any thread; the thread that took it need not release it.
class DataDirLock {
 public:
  DataDirLock(DataDirLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  DataDirLock& operator=(DataDirLock&& other) noexcept;
  DataDirLock(const DataDirLock&) = delete;
  DataDirLock& operator=(const DataDirLock&) = delete;
  ~DataDirLock();

 private:
  friend Result<DataDirLock> lock_data_dir(const std::filesystem::path&, std::chrono::milliseconds);
  explicit DataDirLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// Takes the lock of `data_dir`, creating the folder and "varnell.lock" (mode 0600, never
// through a link) when missing. Errors: kDataDirLockTimeout when another holder keeps it
// longer than `wait`; the operating system's text when the folder or the file cannot be
// made or opened (a link at "varnell.lock" is refused).
Result<DataDirLock> lock_data_dir(const std::filesystem::path& data_dir,
                                  std::chrono::milliseconds wait = kDataDirLockWait);

}  // namespace varnell_core::util
