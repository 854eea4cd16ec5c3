#include "log/log_tail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "log/file_logger.h"

namespace varnell_core::log {
namespace {

// A log file opened for reading, never through a link; fd -1 when there is none to read.
struct OpenLog {
  int fd = -1;
  std::uint64_t size = 0;
  dev_t device = 0;
  ino_t inode = 0;

  OpenLog() = default;
  OpenLog(int dir, const char* name) {
    const int opened = ::openat(dir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (opened < 0) return;
    struct stat st {};
    if (::fstat(opened, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(opened);
      return;
    }
    fd = opened;
    size = static_cast<std::uint64_t>(st.st_size);
    device = st.st_dev;
    inode = st.st_ino;
  }
  OpenLog(const OpenLog&) = delete;
  OpenLog& operator=(const OpenLog&) = delete;
  ~OpenLog() { close(); }

  void close() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    size = 0;
  }

  // Appends the last `count` bytes (as far as they can be read) to `out`.
  void append_tail(std::string& out, std::size_t count) const {
    if (fd < 0 || count == 0) return;
    const std::size_t start = out.size();
    out.resize(start + count);
    std::size_t done = 0;
    auto offset = static_cast<off_t>(size - count);
    while (done < count) {
      const ssize_t n = ::pread(fd, out.data() + start + done, count - done, offset);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
      offset += n;
    }
    out.resize(start + done);
  }
};

constexpr const char* kPreviousLogName = "gt7.log.1";

}  // namespace

std::string read_log_tail(const std::filesystem::path& logs_dir, std::size_t limit) {
  const int dir = ::open(logs_dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return {};
  // The current file first: a rotation in between then shows as both names on one file,
  // which is read once, rather than as a file missed.
  OpenLog current(dir, kLogFileName);
  OpenLog previous(dir, kPreviousLogName);
  ::close(dir);
  if (previous.fd >= 0 && current.fd >= 0 && previous.device == current.device &&
      previous.inode == current.inode)
    current.close();

  const std::size_t from_current =
      static_cast<std::size_t>(std::min<std::uint64_t>(current.size, limit));
  const std::size_t from_previous =
      static_cast<std::size_t>(std::min<std::uint64_t>(previous.size, limit - from_current));
  const bool cut = previous.size - from_previous + current.size - from_current > 0;

  std::string text;
  text.reserve(from_previous + from_current);
  previous.append_tail(text, from_previous);
  current.append_tail(text, from_current);
  if (cut) {
    const auto line_feed = text.find('\n');
    if (line_feed != std::string::npos) text.erase(0, line_feed + 1);
  }
  return text;
}

}  // namespace varnell_core::log
