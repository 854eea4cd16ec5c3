/*
 * Puts restored files in place so that a destination holds either its old or its new contents,
 * apart from a short gap on file systems that cannot exchange two names. extract_beside writes an
 * archive entry to a flushed temporary file in the destination's folder; place_new_file or
 * swap_into_place then renames it. Both consume the temporary file, whether they succeed or fail.
 * make_folders prepares missing folders, and folders are flushed after changes so that the new
 * names survive a power loss.
 */
#include "backup/restore/file_moves.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "backup/exporter/unique_fd.h"
#include "util/os_error.h"
#include "util/uuid.h"

namespace varnell_core::backup::restore {

namespace fs = std::filesystem;
using exporter::UniqueFd;

namespace {

// The name lies in the destination's own folder because a rename cannot cross file systems.
fs::path beside(const fs::path& destination, std::string_view prefix) {
  return destination.parent_path() / (std::string(prefix) + util::new_uuid_v4() + ".tmp");
}

int injected(const RestoreHooks& hooks, SwapStep step, const fs::path& destination) {
  return hooks.rename_fault ? hooks.rename_fault(step, destination) : 0;
}

// renameat2 with `flags`, or the error number (an injected one first).
int rename_with(const fs::path& from, const fs::path& to, unsigned flags, int fault) {
  if (fault != 0) return fault;
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags) == 0 ? 0 : errno;
}

// The two renames of a file system without an exchange.
Status<> swap_by_two_renames(const fs::path& temp, const fs::path& destination,
                             const RestoreHooks& hooks, const std::function<void()>& exchanged) {
  // Between the two renames the destination name does not exist, and the local file is reachable
  // only under this name.
  const fs::path old = beside(destination, ".restore-old-");
  if (const int error = rename_with(destination, old, RENAME_NOREPLACE,
                                    injected(hooks, SwapStep::kMoveAway, destination));
      error != 0) {
    ::unlink(temp.c_str());
    return fail(util::os_error_text(error));
  }
  if (const int error = rename_with(temp, destination, RENAME_NOREPLACE,
                                    injected(hooks, SwapStep::kMoveIn, destination));
      error != 0) {
    ::renameat2(AT_FDCWD, old.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE);
    ::unlink(temp.c_str());
    // The local file was moved back under its name just above, so that return is flushed before
    // the error is reported.
    flush_folder(destination.parent_path());
    return fail(util::os_error_text(error));
  }
  // The new name must be on disk before the old file is deleted, or a power loss could cost both.
  flush_folder(destination.parent_path());
  if (exchanged) exchanged();
  ::unlink(old.c_str());
  flush_folder(destination.parent_path());
  return ok_status();
}

}  // namespace

// Creates the folders between root and folder one level at a time: for "/d" and "/d/a/b" it makes
// "/d/a", then "/d/a/b". The root itself is not created, and a name that exists already is
// accepted.
Status<> make_folders(const fs::path& root, const fs::path& folder) {
  const fs::path relative = folder.lexically_relative(root);
  fs::path so_far = root;
  for (const fs::path& part : relative) {
    if (part.empty() || part == ".") continue;
    const fs::path parent = so_far;
    so_far /= part;
    if (::mkdir(so_far.c_str(), 0700) == 0) {
      flush_folder(parent);
    } else if (errno != EEXIST) {
      return fail(util::os_error_text(errno));
    }
  }
  return ok_status();
}

void flush_folder(const fs::path& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

Result<fs::path> extract_beside(const zip::BackupArchive& archive, std::string_view name,
                                const fs::path& destination,
                                const std::function<void()>& first_piece) {
  const fs::path temp = beside(destination, ".restore-");
  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.get() < 0) return fail(util::os_error_text(errno));
  bool announced = false;
  const int out = fd.get();
  auto written = zip::extract_backup_entry(
      archive, name, [&](std::span<const std::uint8_t> bytes) -> Result<std::size_t> {
        // Only an interrupted write is repeated. A short write returns the smaller count, so the
        // extractor learns how much was taken.
        for (;;) {
          const ssize_t n = ::write(out, bytes.data(), bytes.size());
          if (n < 0 && errno == EINTR) continue;
          if (n < 0) return fail(util::os_error_text(errno));
          // Called after the first successful write, and once at most, so the callback finds a
          // file that is already being filled.
          if (!announced && first_piece) {
            announced = true;
            first_piece();
          }
          return static_cast<std::size_t>(n);
        }
      });
  std::string error;
  if (!written) {
    error = std::move(written).error();
  } else if (::fsync(out) != 0 || fd.reset() != 0) {
    error = util::os_error_text(errno);
  }
  if (!error.empty()) {
    // Does nothing if the failing reset above already gave up the descriptor, so it is not closed
    // twice.
    fd.reset();
    ::unlink(temp.c_str());
    return fail(std::move(error));
  }
  return temp;
}

Result<bool> place_new_file(const fs::path& temp, const fs::path& destination) {
  int error = rename_with(temp, destination, RENAME_NOREPLACE, 0);
  if (error == EINVAL) {
    // No RENAME_NOREPLACE here: a hard link refuses an existing name just the same.
    error = ::link(temp.c_str(), destination.c_str()) == 0 ? 0 : errno;
    if (error == 0) ::unlink(temp.c_str());
  }
  // From here on the temporary file is removed in either case; false tells the caller that the
  // name was taken, as opposed to an error.
  if (error == 0) return true;
  ::unlink(temp.c_str());
  if (error == EEXIST) return false;
  return fail(util::os_error_text(error));
}

Status<> swap_into_place(const fs::path& temp, const fs::path& destination,
                         const RestoreHooks& hooks, const std::function<void()>& exchanged) {
  struct stat info {};
  // An exchange needs both names to exist, so a missing destination takes the path for new files.
  // Other lstat errors fall through, and the exchange below reports its own.
  if (::lstat(destination.c_str(), &info) != 0 && errno == ENOENT) {
    VARNELL_ASSIGN_OR_RETURN(auto placed, place_new_file(temp, destination));
    if (placed) {
      flush_folder(destination.parent_path());
      if (exchanged) exchanged();
      return ok_status();
    }
    return fail(util::os_error_text(EEXIST));
  }
  const int error = rename_with(temp, destination, RENAME_EXCHANGE,
                                injected(hooks, SwapStep::kExchange, destination));
  // EINVAL is the answer of a file system without RENAME_EXCHANGE. An injected EINVAL leads here
  // too, which lets a test reach the fallback.
  if (error == EINVAL) return swap_by_two_renames(temp, destination, hooks, exchanged);
  if (error != 0) {
    ::unlink(temp.c_str());
    return fail(util::os_error_text(error));
  }
  // After the exchange temp names the old local file. The flush comes before its deletion, so the
  // new contents are settled under the destination name while the old ones still exist.
  flush_folder(destination.parent_path());
  if (exchanged) exchanged();
  ::unlink(temp.c_str());  // the displaced local file
  flush_folder(destination.parent_path());
  return ok_status();
}

}  // namespace varnell_core::backup::restore
