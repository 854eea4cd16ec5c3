#include "util/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "log/log.h"
#include "util/file_names.h"

namespace varnell_core::util {
namespace {

constexpr std::string_view kLogTarget = "varnell_core::util";

std::string os_text(int error) { return std::error_code(error, std::generic_category()).message(); }

std::filesystem::path backup_copy(const std::filesystem::path& path, unsigned number) {
  return with_extension(path, "bak" + std::to_string(number));
}

// Best effort: a copy that cannot be made never stops the write.
void rotate_copies(const std::filesystem::path& path, unsigned keep) {
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::status(path, ec))) return;
  for (unsigned i = keep - 1; i >= 1; --i) {
    const auto from = backup_copy(path, i);
    if (std::filesystem::exists(std::filesystem::status(from, ec)))
      std::filesystem::rename(from, backup_copy(path, i + 1), ec);
  }
  std::filesystem::copy_file(path, backup_copy(path, 1),
                             std::filesystem::copy_options::overwrite_existing, ec);
}

// Writes and flushes the temporary file; the error text of the first failing call.
Status<> write_temporary(const std::filesystem::path& tmp, std::string_view bytes,
                         const detail::SyncCalls& calls) {
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return fail(os_text(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      ::close(fd);
      return fail(os_text(error));
    }
    done += static_cast<std::size_t>(n);
  }
  if (calls.sync_file(fd) != 0) {
    const int error = errno;
    ::close(fd);
    return fail(os_text(error));
  }
  if (::close(fd) != 0) return fail(os_text(errno));
  return ok_status();
}

// Makes the rename itself durable. The new content is already in place, so a failure is
// only worth a warning.
void sync_folder(const std::filesystem::path& folder, const detail::SyncCalls& calls) {
  const auto name = folder.empty() ? std::filesystem::path(".") : folder;
  const int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || calls.sync_dir(fd) != 0) {
    const int error = errno;
    log::warn(kLogTarget, "could not flush folder " + name.string() + ": " + os_text(error));
  }
  if (fd >= 0) ::close(fd);
}

}  // namespace

Status<> write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                           unsigned keep) {
  return detail::write_file_atomic(path, bytes, keep, {::fsync, ::fsync});
}

Status<> write_file_replacing(const std::filesystem::path& path, std::string_view bytes,
                              std::string_view temporary_extension) {
  return detail::write_file_replacing(path, bytes, temporary_extension, {::fsync, ::fsync});
}

namespace detail {

Status<> write_file_atomic(const std::filesystem::path& path, std::string_view bytes, unsigned keep,
                           const SyncCalls& calls) {
  // Without its folder the file does not exist either, so there is nothing to copy.
  if (keep > 0) rotate_copies(path, keep);
  return write_file_replacing(path, bytes, "tmp", calls);
}

Status<> write_file_replacing(const std::filesystem::path& path, std::string_view bytes,
                              std::string_view temporary_extension, const SyncCalls& calls) {
  const auto folder = path.parent_path();
  if (!folder.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return fail(ec.message());
  }

  const auto tmp = with_extension(path, temporary_extension);
  if (auto written = write_temporary(tmp, bytes, calls); !written) return written;

  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) return fail(ec.message());
  sync_folder(folder, calls);
  return ok_status();
}

}  // namespace detail
}  // namespace varnell_core::util
