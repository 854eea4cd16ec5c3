/*
 * Polls for an exclusive flock until a deadline and ties its release to the descriptor that
 * DataDirLock owns. A moved-from object holds -1 and closes nothing.
 */
#include "util/data_dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <thread>

#include "util/os_error.h"

namespace varnell_core::util {
namespace {

constexpr std::chrono::milliseconds kPoll{5};

}  // namespace

DataDirLock& DataDirLock::operator=(DataDirLock&& other) noexcept {
  if (this != &other) {
    // A lock already held here is released before the other one is taken over.
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

// Closing the last descriptor of the open file releases the flock.
DataDirLock::~DataDirLock() {
  if (fd_ >= 0) ::close(fd_);
}

Result<DataDirLock> lock_data_dir(const std::filesystem::path& data_dir,
                                  std::chrono::milliseconds wait) {
  std::error_code ec;
  std::filesystem::create_directories(data_dir, ec);
  if (ec) return fail(ec.message());
  const auto path = data_dir / kDataDirLockFileName;
  // O_CLOEXEC stops a program started by exec from inheriting the descriptor and so keeping the
  // lock.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) return fail(util::os_message(errno));
  // Owns the descriptor from here on, so the failing returns below close it.
  DataDirLock held(fd);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return fail(util::os_message(errno));
    // Checked only after a failed attempt, so a wait of zero still tries once.
    if (std::chrono::steady_clock::now() >= deadline) return fail(std::string(kDataDirLockTimeout));
    std::this_thread::sleep_for(kPoll);
  }
  return held;
}

}  // namespace varnell_core::util
