#include "util/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
  if (fd.error() == kNotARegularFile) return fail(std::move(fd).error());
  return Unit{};
}

}  // namespace varnell_core::util
