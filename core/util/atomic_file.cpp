#include "util/atomic_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <system_error>

#include "log/log.h"
#include "util/clock.h"
#include "util/file_names.h"
#include "util/os_error.h"
#include "util/regular_file.h"
#include "util/write_all.h"

namespace varnell_core::util {
namespace {

constexpr std::string_view kLogTarget = "varnell_core::util";
// Attempts at a fresh temporary name before giving up with EEXIST.
constexpr int kNameAttempts = 64;
// A file that is not the target itself is never read whole for a backup copy.
constexpr std::size_t kMaxCopyBytes = std::size_t{1} << 30;

std::filesystem::path backup_copy(const std::filesystem::path& path, unsigned number) {
  return with_extension(path, "bak" + std::to_string(number));
}

// 64 bits for a temporary name: the kernel's random source, else the clock, the process id
// and a counter (never twice the same value within a process).
std::uint64_t name_bits() {
  std::uint64_t bits = 0;
  if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) == static_cast<ssize_t>(sizeof bits))
    return bits;
  static std::atomic<std::uint64_t> counter{0};
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  return static_cast<std::uint64_t>(now) ^ (static_cast<std::uint64_t>(::getpid()) << 40) ^
         (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
}

std::string hex16(std::uint64_t bits) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, bits >>= 4) out[static_cast<std::size_t>(i)] = kHex[bits & 0xF];
  return out;
}

void close_keeping_errno(int fd) {
  const int saved = errno;
  ::close(fd);
  errno = saved;
}

// A fresh temporary file beside `path`, created by this call (never an existing file or link):
// "<name with temporary_extension>-<16 hex digits>", mode 0600. The descriptor, or -1 with
// errno set.
int create_temporary(const std::filesystem::path& path, std::string_view temporary_extension,
                     std::filesystem::path& tmp) {
  const std::string prefix = with_extension(path, temporary_extension).string() + "-";
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    tmp = prefix + hex16(name_bits());
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Writes and flushes a fresh temporary file; the error text of the first failing call. On
// failure nothing of it is left behind.
Status<> write_temporary(const std::filesystem::path& path, std::string_view temporary_extension,
                         std::string_view bytes, const detail::SyncCalls& calls,
                         std::filesystem::path& tmp) {
  const int fd = create_temporary(path, temporary_extension, tmp);
  if (fd < 0) return fail(util::os_message(errno));
  if (!write_all(fd, bytes) || calls.sync_file(fd) != 0) {
    const int error = errno;
    close_keeping_errno(fd);
    ::unlink(tmp.c_str());
    return fail(util::os_message(error));
  }
  if (::close(fd) != 0) {
    const int error = errno;
    ::unlink(tmp.c_str());
    return fail(util::os_message(error));
  }
  return ok_status();
}

// Makes the rename itself durable. The new content is already in place, so a failure is
// only worth a warning.
void sync_folder(const std::filesystem::path& folder, const detail::SyncCalls& calls) {
  const auto name = folder.empty() ? std::filesystem::path(".") : folder;
  const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || calls.sync_dir(fd) != 0) {
    const int error = errno;
    log::warn(kLogTarget,
              "could not flush folder " + name.string() + ": " + util::os_message(error));
  }
  if (fd >= 0) ::close(fd);
}

Status<> replace(const std::filesystem::path& path, std::string_view bytes,
                 std::string_view temporary_extension, const detail::SyncCalls& calls) {
  const auto folder = path.parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return fail(ec.message());
  }

  std::filesystem::path tmp;
  if (auto written = write_temporary(path, temporary_extension, bytes, calls, tmp); !written)
    return written;

  // rename(2) replaces the directory entry: a link at the target is replaced, not followed.
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int error = errno;
    ::unlink(tmp.c_str());
    return fail(util::os_message(error));
  }
  sync_folder(folder, calls);
  return ok_status();
}

// Best effort: a copy that cannot be made never stops the write. A target that is a link
// is not copied (its content is not ours), and each copy is itself written through a fresh
// temporary file, so a link planted at a copy's name is replaced, never written through.
// The copy is flushed with the real calls: only the target's own write takes the injected ones.
void rotate_copies(const std::filesystem::path& path, unsigned keep) {
  const auto current = read_limited_file(path, kMaxCopyBytes);
  if (!current) return;
  std::error_code ec;
  for (unsigned i = keep - 1; i >= 1; --i) {
    const auto from = backup_copy(path, i);
    if (std::filesystem::exists(std::filesystem::symlink_status(from, ec)))
      std::filesystem::rename(from, backup_copy(path, i + 1), ec);
  }
  (void)replace(backup_copy(path, 1), *current, "tmp", {::fsync, ::fsync});
}

}  // namespace

int create_temporary_file(const std::filesystem::path& path, std::string_view temporary_extension,
                          std::filesystem::path& tmp) {
  return create_temporary(path, temporary_extension, tmp);
}

Status<> write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                           unsigned keep) {
  return detail::write_file_atomic(path, bytes, keep, {::fsync, ::fsync});
}

Status<> write_file_replacing(const std::filesystem::path& path, std::string_view bytes,
                              std::string_view temporary_extension) {
  return detail::write_file_replacing(path, bytes, temporary_extension, {::fsync, ::fsync});
}

Result<std::filesystem::path> move_aside(const std::filesystem::path& path, std::string_view why) {
  const std::string stem = path.string() + "." + std::string(why) + "-";
  const std::int64_t now = now_unix_ms();
  for (std::int64_t ms = now; ms < now + kNameAttempts; ++ms) {
    std::filesystem::path aside = stem + std::to_string(ms);
    if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) == 0)
      return aside;
    if (errno != EEXIST) return fail(util::os_message(errno));
  }
  return fail(util::os_message(EEXIST));
}

namespace detail {

Status<> write_file_atomic(const std::filesystem::path& path, std::string_view bytes, unsigned keep,
                           const SyncCalls& calls) {
  // Without its folder the file does not exist either, so there is nothing to copy.
  if (keep > 0) rotate_copies(path, keep);
  return replace(path, bytes, "tmp", calls);
}

Status<> write_file_replacing(const std::filesystem::path& path, std::string_view bytes,
                              std::string_view temporary_extension, const SyncCalls& calls) {
  return replace(path, bytes, temporary_extension, calls);
}

}  // namespace detail
}  // namespace varnell_core::util
