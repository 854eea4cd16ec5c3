/*
 * Opens and reads files by name, refusing what is not a regular file. The type is checked with
 * fstat on the open descriptor, so the file checked is the one read even if the name is replaced
 * meanwhile. A refusal after a successful open closes the descriptor first.
 */
#include "util/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <system_error>

#include "util/os_error.h"

namespace varnell_core::util {

Result<int> open_regular_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(util::os_message(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(std::string(kNotARegularFile));
  }
  // Reads of a regular file never wait anyway; the flag goes so that the descriptor reads as
  // any other would.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

Status<> refuse_special_file(const std::filesystem::path& path) {
  auto fd = open_regular_file(path);
  if (fd) {
    ::close(*fd);
    return Unit{};
  }
  // Failures of the open itself arrive here too, and only the message text tells them apart.
  if (fd.error() == kNotARegularFile) return fail(std::move(fd).error());
  return Unit{};
}

std::optional<std::string> read_limited_file(const std::filesystem::path& path, std::size_t limit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) > limit) {
    ::close(fd);
    return std::nullopt;
  }
  // The size may change under us: read one byte past the limit to tell.
  std::string out(static_cast<std::size_t>(st.st_size) + 1, '\0');
  std::size_t done = 0;
  bool failed = false;
  for (;;) {
    if (done == out.size()) {
      if (out.size() > limit) break;
      // With a limit of 100 and a size of 10 at first, the buffer grows 11, 22, 44, 88, 101;
      // filling the last proves the file too long.
      out.resize(std::min(limit + 1, out.size() * 2));
    }
    const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
    // A signal came before any byte was read, so the read is simply repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failed = true;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (failed || done > limit) return std::nullopt;
  out.resize(done);
  return out;
}

}  // namespace varnell_core::util
