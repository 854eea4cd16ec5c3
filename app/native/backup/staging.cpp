#include "app/native/backup/staging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "app/lib/state/shell.h"
#include "backup/exporter/temp_file.h"
#include "json/json.h"
#include "platform/data_dir.h"
#include "util/os_error.h"
#include "util/regular_file.h"
#include "util/uuid.h"

namespace varnell_app::native::backup {

namespace core = varnell_core;
using core::fail;
using core::backup::exporter::UniqueFd;

namespace {

// An 8 GiB archive is two million system calls through 8 KiB (most of the copy's time),
// sixteen thousand through 1 MiB, which lives on the heap rather than a thread's stack.
constexpr std::size_t kCopyBuffer = 1 << 20;
constexpr mode_t kPrivateFolder = 0700;

core::Failure<std::string> system_failure(int error) {
  return fail(core::util::os_error_text(error));
}

// mkdir -p with every folder it makes private; an existing one is fine.
core::Status<> make_folders(const std::filesystem::path& folder) {
  std::filesystem::path walked;
  for (const auto& part : folder) {
    walked /= part;
    if (::mkdir(walked.c_str(), kPrivateFolder) != 0 && errno != EEXIST)
      return system_failure(errno);
  }
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return system_failure(errno);
  if (!S_ISDIR(info.st_mode)) return system_failure(ENOTDIR);
  if ((info.st_mode & 07777) != kPrivateFolder && ::chmod(folder.c_str(), kPrivateFolder) != 0)
    return system_failure(errno);
  return core::ok_status();
}

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = ::write(fd, data, size);
    if (wrote < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The chosen file for reading, never waiting at a FIFO planted at its name: anything but a
// regular file is util::kNotARegularFile.
core::Result<UniqueFd> open_chosen_file(const std::filesystem::path& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return system_failure(errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return system_failure(errno);
  if (!S_ISREG(info.st_mode)) return fail(std::string(core::util::kNotARegularFile));
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    return system_failure(errno);
  return fd;
}

// Copies a sparse file's holes as holes: the source's holes are skipped with SEEK_DATA and
// the destination's offset moved on over them (its size set at the end), so a mostly empty
// archive neither reads nor writes its zeros. Without hole support (or for a destination that
// is no regular file) every byte is read and written.
struct SparseCopy {
  int source;
  int destination;
  bool sparse;
  bool at_end = false;          // only a hole is left
  std::uint64_t data_left = 0;  // bytes of data before the next hole
  bool moved = false;           // the destination's offset was moved over a hole

  // Called when the data before the next hole is used up: the length of the hole at
  // `offset` (at most `allowance`), the destination moved past it.
  core::Result<std::uint64_t> skip_hole(std::uint64_t offset, std::uint64_t allowance) {
    if (!sparse || data_left > 0) return std::uint64_t{0};
    const off_t start = static_cast<off_t>(offset);
    off_t data = ::lseek(source, start, SEEK_DATA);
    if (data < 0 && errno == ENXIO) {  // a hole up to the end
      data = ::lseek(source, 0, SEEK_END);
      at_end = true;
    }
    if (data < 0) {  // a file system without hole support: a plain copy from here
      sparse = false;
      data_left = UINT64_MAX;
      if (::lseek(source, start, SEEK_SET) < 0) return system_failure(errno);
      return std::uint64_t{0};
    }
    const std::uint64_t hole =
        std::min<std::uint64_t>(static_cast<std::uint64_t>(data - start), allowance);
    if (!at_end) {
      const off_t next_hole = ::lseek(source, data, SEEK_HOLE);
      if (next_hole < 0 || ::lseek(source, data, SEEK_SET) < 0) return system_failure(errno);
      data_left = static_cast<std::uint64_t>(next_hole - data);
    }
    if (hole > 0) {
      if (::lseek(destination, static_cast<off_t>(hole), SEEK_CUR) < 0)
        return system_failure(errno);
      moved = true;
    }
    return hole;
  }
  // The destination's size, when it ends in a skipped hole.
  core::Status<> finish(std::uint64_t size) const {
    if (moved && ::ftruncate(destination, static_cast<off_t>(size)) != 0)
      return system_failure(errno);
    return core::ok_status();
  }
};

// A file written, flushed and closed; the system's text of the first step that failed.
core::Status<> flush_and_close(UniqueFd& fd) {
  if (::fsync(fd.get()) != 0) return system_failure(errno);
  if (fd.reset() != 0) return system_failure(errno);
  return core::ok_status();
}

}  // namespace

core::Result<std::filesystem::path> resolve_cache_root(
    const varnell_app::lib::state::Shell& shell) {
  if (!shell.cache_root.is_absolute())
    return fail(std::string(core::platform::kCacheDirNotAbsolute));
  return shell.cache_root;
}

core::Result<StagingFolder> create_staging_folder(const varnell_app::lib::state::Shell& shell) {
  VARNELL_ASSIGN_OR_RETURN(const auto root, resolve_cache_root(shell));
  VARNELL_TRY(make_folders(root));
  auto path = root / ("backup-" + core::util::new_uuid_v4());
  if (::mkdir(path.c_str(), kPrivateFolder) != 0) return system_failure(errno);
  return StagingFolder(std::move(path));
}

core::Result<std::uint64_t> copy_archive_limited(UniqueFd source, int destination,
                                                 std::uint64_t limit) {
  struct stat from {};
  if (::fstat(source.get(), &from) != 0) return system_failure(errno);
  // The size first: a file already past the limit costs no copy at all.
  if (S_ISREG(from.st_mode) && static_cast<std::uint64_t>(from.st_size) > limit)
    return fail(std::string(kArchiveTooLarge));
  struct stat to {};
  SparseCopy copy{source.get(), destination,
                  S_ISREG(from.st_mode) && ::fstat(destination, &to) == 0 && S_ISREG(to.st_mode)};
  if (!copy.sparse) copy.data_left = UINT64_MAX;
  // A file that grows while it is copied is still cut at limit + 1 bytes.
  const auto buffer = std::make_unique_for_overwrite<char[]>(kCopyBuffer);
  std::uint64_t allowance = limit + 1;
  std::uint64_t copied = 0;
  while (allowance > 0) {
    VARNELL_ASSIGN_OR_RETURN(const std::uint64_t hole, copy.skip_hole(copied, allowance));
    copied += hole;
    allowance -= hole;
    if (allowance == 0 || copy.at_end) break;
    const std::size_t ask =
        static_cast<std::size_t>(std::min<std::uint64_t>({kCopyBuffer, allowance, copy.data_left}));
    const ssize_t got = ::read(source.get(), buffer.get(), ask);
    if (got < 0) {
      if (errno == EINTR) continue;
      return system_failure(errno);
    }
    if (got == 0) break;
    if (!write_all(destination, buffer.get(), static_cast<std::size_t>(got)))
      return system_failure(errno);
    copied += static_cast<std::uint64_t>(got);
    allowance -= static_cast<std::uint64_t>(got);
    copy.data_left -= static_cast<std::uint64_t>(got);
  }
  source.reset();
  if (copied > limit) return fail(std::string(kArchiveTooLarge));
  VARNELL_TRY(copy.finish(copied));
  return copied;
}

std::filesystem::path dialog_path(std::string_view chosen) {
  // A NUL would cut the name short at the system call: such a text names no file.
  if (chosen.find('\0') != std::string_view::npos) return {};
  constexpr std::string_view kScheme = "file://";
  if (chosen.size() < kScheme.size() ||
      !std::equal(kScheme.begin(), kScheme.end(), chosen.begin(),
                  [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); }))
    return std::filesystem::path(chosen);
  std::string_view rest = chosen.substr(kScheme.size());
  const std::size_t slash = rest.find('/');
  const std::string_view host = rest.substr(0, slash);
  if (slash == std::string_view::npos || (!host.empty() && host != "localhost"))
    return std::filesystem::path(chosen);  // no local path: left as it came, opening fails
  rest = rest.substr(slash);
  std::string decoded;
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '%' && i + 2 < rest.size() && hex_digit(rest[i + 1]) >= 0 &&
        hex_digit(rest[i + 2]) >= 0) {
      decoded += static_cast<char>(hex_digit(rest[i + 1]) * 16 + hex_digit(rest[i + 2]));
      i += 2;
    } else {
      decoded += rest[i];
    }
  }
  if (decoded.find('\0') != std::string::npos) return {};
  return decoded;
}

core::Result<StagingFolder> stage_backup_archive(const varnell_app::lib::state::Shell& shell,
                                                 std::string_view chosen, std::uint64_t limit) {
  VARNELL_ASSIGN_OR_RETURN(StagingFolder folder, create_staging_folder(shell));
  VARNELL_ASSIGN_OR_RETURN(UniqueFd source_fd, open_chosen_file(dialog_path(chosen)));
  UniqueFd staged(
      ::open(folder.archive().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (staged.get() < 0) return system_failure(errno);
  VARNELL_TRY(copy_archive_limited(std::move(source_fd), staged.get(), limit));
  VARNELL_TRY(flush_and_close(staged));
  return folder;
}

core::Result<core::json::Value> deliver_export_archive(const StagingFolder& folder,
                                                       std::string_view destination,
                                                       std::uint64_t limit) {
  const std::filesystem::path target = dialog_path(destination);
  VARNELL_ASSIGN_OR_RETURN(auto temp, core::backup::exporter::export_temp_path(target));
  // The rename below would put the archive in place of a FIFO or a device node (as root,
  // even /dev/full); the name is looked at before anything is written.
  if (struct stat existing{}; ::stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode))
    return fail(std::string(kDestinationNotRegular));
  UniqueFd source(::open(folder.archive().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (source.get() < 0) return system_failure(errno);
  UniqueFd copy(
      ::open(temp.path().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (copy.get() < 0) {
    const int error = errno;
    temp.keep();  // not ours: an O_EXCL open that failed made nothing
    return system_failure(error);
  }
  VARNELL_TRY(copy_archive_limited(std::move(source), copy.get(), limit));
  VARNELL_TRY(flush_and_close(copy));
  if (::rename(temp.path().c_str(), target.c_str()) != 0) return system_failure(errno);
  temp.keep();
  const std::filesystem::path parent = target.parent_path();
  UniqueFd dir(::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() >= 0) ::fsync(dir.get());  // the rename is done; a failed flush changes nothing
  core::json::Value saved = core::json::Value::object();
  saved["saved"] = true;
  return saved;
}

}  // namespace varnell_app::native::backup
