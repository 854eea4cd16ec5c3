#include "app/native/files/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "codec/percent.h"
#include "util/os_error.h"
#include "util/write_all.h"

namespace varnell_app::native::files {

using core::fail;

namespace {

// The length of a URL scheme followed by ":" at the start of `text`; 0 when there is none.
std::size_t scheme_length(std::string_view text) {
  const auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (text.empty() || !alpha(text[0])) return 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ':') return i;
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return 0;
  }
  return 0;
}

// open(2), retried while interrupted; the descriptor or -1 with errno set.
int open_retrying(const std::filesystem::path& file, int flags, mode_t mode = 0) {
  int fd;
  do {
    fd = ::open(file.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The system's text of a failed call on `fd`, which is closed.
core::Failure<std::string> fail_closing(int fd) {
  const int error = errno;
  ::close(fd);
  return fail(varnell_core::util::os_error_text(error));
}

}  // namespace

core::Result<std::filesystem::path> location_of(std::string_view text) {
  const std::size_t scheme = scheme_length(text);
  if (scheme < 2) return std::filesystem::path(text);
  constexpr std::string_view kFileUrl = "file://";
  if (text.size() < kFileUrl.size()) return fail(kNotLocalFile);
  std::string head(text.substr(0, kFileUrl.size()));
  for (char& c : head) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (head != kFileUrl) return fail(kNotLocalFile);
  std::string_view rest = text.substr(kFileUrl.size());
  if (rest.starts_with("localhost/")) rest.remove_prefix(9);
  if (!rest.starts_with('/')) return fail(kNotLocalFile);  // a file on another host
  rest = rest.substr(0, rest.find_first_of("?#"));
  const auto path = varnell_core::codec::percent_decode(rest);
  if (!path || path->find('\0') != std::string::npos) return fail(kNotLocalFile);
  return std::filesystem::path(*path);
}

core::Result<std::string> read_file_limited(const std::filesystem::path& file, std::size_t limit) {
  const int fd = open_retrying(file, O_RDONLY);
  if (fd < 0) return fail(varnell_core::util::os_error_text(errno));
  struct stat st {};
  std::size_t hint = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    hint = static_cast<std::uint64_t>(st.st_size) > limit ? limit + 1
                                                          : static_cast<std::size_t>(st.st_size);
  // One byte past the expected end shows whether the file grew; the buffer grows only when
  // it did (or the size was unknown), never past limit + 1.
  std::string bytes;
  bytes.resize(hint < limit + 1 ? hint + 1 : hint);
  std::size_t done = 0;
  while (done <= limit) {
    if (done == bytes.size())
      bytes.resize(std::min(limit + 1, std::max<std::size_t>(bytes.size() * 2, 65536)));
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail_closing(fd);
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (done > limit) return fail(kFileTooLarge);
  bytes.resize(done);
  return bytes;
}

core::Status<> write_file_bytes(const std::filesystem::path& file, std::string_view bytes) {
  const int fd = open_retrying(file, O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (fd < 0) return fail(varnell_core::util::os_error_text(errno));
  if (!varnell_core::util::write_all(fd, bytes)) return fail_closing(fd);
  if (::close(fd) != 0 && errno != EINTR) return fail(varnell_core::util::os_error_text(errno));
  return core::ok_status();
}

}  // namespace varnell_app::native::files
