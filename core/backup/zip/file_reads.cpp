/*
 * Fills a buffer from an absolute file offset with `pread`, which leaves the descriptor's own
 * position alone, and words the failure when it could not be filled.
 */
#include "backup/zip/file_reads.h"

#include <unistd.h>

#include <cerrno>
#include <limits>

#include "util/os_error.h"

namespace varnell_core::backup::zip {

ExactRead read_exact_at(int fd, std::uint64_t offset, std::span<std::uint8_t> out) {
  std::size_t done = 0;
  while (done < out.size()) {
    // Tested on each pass, before the cast, because `off_t` is signed and a larger offset would
    // not survive the conversion.
    if (offset + done > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
      return {ReadOutcome::error, EINVAL};
    const ssize_t got =
        ::pread(fd, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      return {ReadOutcome::error, errno};
    }
    // Zero means the file ended before the buffer was full.
    if (got == 0) return {ReadOutcome::short_file, 0};
    done += static_cast<std::size_t>(got);
  }
  return {};
}

std::string read_failure_text(const ExactRead& read, const std::string& prefix) {
  if (read.outcome == ReadOutcome::short_file) return prefix + "failed to fill whole buffer";
  return prefix + util::os_error_text(read.error);
}

}  // namespace varnell_core::backup::zip
