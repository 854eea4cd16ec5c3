/*
 * Copies a recording into a folder under a name made from the time, without replacing anything
 * already there. The bytes go first into a temporary file, which is synced, closed and only then
 * moved to the first free name, so a half-written copy does not appear under a final name. Once
 * the temporary file exists, each failing path tries to remove it before returning the error.
 */
#include "app/native/files/import_recording.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>

#include "app/native/files/file_io.h"
#include "util/atomic_file.h"
#include "util/os_error.h"

namespace varnell_app::native::files {

using varnell_core::fail;
using varnell_core::util::os_error_text;

namespace {

constexpr std::size_t kChunk = 8192;
constexpr int kNameAttempts = 10000;

// Owns one descriptor and closes it at the end of the scope, which covers the early returns.
// Copying is deleted because two owners would close the same number twice.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now; the close's errno, or 0.
  int close() {
    const int fd = fd_;
    // Cleared first so that the destructor does not close the number again. EINTR counts as
    // closed, since Linux has released the descriptor by then.
    fd_ = -1;
    return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
  }

 private:
  int fd_;
};

// Copies at most kMaxRecordingBytes + 1 bytes; the count, or the failing call's errno as a
// negative number.
std::int64_t copy_bounded(int from, int to) {
  std::array<char, kChunk> buffer{};
  std::uint64_t copied = 0;
  while (copied <= kMaxRecordingBytes) {
    // Allows one byte past the limit: that byte is how the caller tells a file that is too large
    // from one of exactly the limit.
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, kMaxRecordingBytes + 1 - copied));
    const ssize_t n = ::read(from, buffer.data(), want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -errno;
    if (n == 0) break;
    std::size_t written = 0;
    // A write may take fewer bytes than asked. With n = 8192 and a first write of 5000, the next
    // round asks for 3192 from offset 5000.
    while (written < static_cast<std::size_t>(n)) {
      const ssize_t w = ::write(to, buffer.data() + written, static_cast<std::size_t>(n) - written);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return -errno;
      written += static_cast<std::size_t>(w);
    }
    copied += static_cast<std::uint64_t>(n);
  }
  return static_cast<std::int64_t>(copied);
}

// Moves `from` to `to` unless `to` exists (as anything, a dangling link too): 0, or errno.
int rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Only these two errors lead on to the hard link; the others go back to the caller, which tries
  // its next name on EEXIST.
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a hard link never replaces either.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

}  // namespace

varnell_core::Result<std::string> import_recording_at(const std::filesystem::path& source,
                                                      const std::filesystem::path& folder,
                                                      std::int64_t unix_seconds) {
  std::error_code made;
  std::filesystem::create_directories(folder, made);
  if (made) return fail(os_error_text(made));
  // A time before 1970 counts as 0, so -5 gives import-0.
  const std::string stem = "import-" + std::to_string(unix_seconds < 0 ? 0 : unix_seconds);

  int in;
  do {
    in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  } while (in < 0 && errno == EINTR);
  if (in < 0) return fail(os_error_text(errno));
  Fd from(in);
  // A file already known to be too large is refused before anything is written; the
  // bounded copy below still catches one that grows meanwhile.
  struct stat st {};
  if (::fstat(from.get(), &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<std::uint64_t>(st.st_size) > kMaxRecordingBytes)
    return fail(std::string(kFileTooLarge));

  std::filesystem::path temporary;
  Fd to(varnell_core::util::create_temporary_file(folder / (stem + ".gt7rec"), "gt7rec.tmp",
                                                  temporary));
  if (to.get() < 0) return fail(os_error_text(errno));
  const auto drop = [&temporary] { ::unlink(temporary.c_str()); };

  const std::int64_t copied = copy_bounded(from.get(), to.get());
  if (copied < 0) {
    drop();
    return fail(os_error_text(static_cast<int>(-copied)));
  }
  if (static_cast<std::uint64_t>(copied) > kMaxRecordingBytes) {
    drop();
    return fail(std::string(kFileTooLarge));
  }
  if (::fdatasync(to.get()) != 0 && errno != EINVAL) {
    // Saved before drop, whose unlink may change errno.
    const int error = errno;
    drop();
    return fail(os_error_text(error));
  }
  // Closed here and not by the destructor, because a late write error may show up only in the
  // close.
  if (const int error = to.close(); error != 0) {
    drop();
    return fail(os_error_text(error));
  }
  // For the time 5 the names tried are import-5.gt7rec, import-5-2.gt7rec and so on up to
  // import-5-10000.gt7rec. Only a taken name leads to the next round.
  for (int n = 1; n <= kNameAttempts; ++n) {
    const std::filesystem::path target =
        folder / (stem + (n == 1 ? std::string() : "-" + std::to_string(n)) + ".gt7rec");
    const int error = rename_no_replace(temporary, target);
    if (error == 0) return target.string();
    if (error != EEXIST) {
      drop();
      return fail(os_error_text(error));
    }
  }
  drop();
  return fail(os_error_text(EEXIST));
}

// Uses the clock in whole seconds, so two imports within one second share a stem and the later one
// gets a number.
varnell_core::Result<std::string> import_recording(const std::filesystem::path& source,
                                                   const std::filesystem::path& folder) {
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                       .count();
  return import_recording_at(source, folder, static_cast<std::int64_t>(now));
}

}  // namespace varnell_app::native::files
