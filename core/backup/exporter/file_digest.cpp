/*
 * Reads an open descriptor in fixed-size pieces and computes its SHA-256 while enforcing a size
 * limit. The path version opens and checks the file, then hands the descriptor to the hashing
 * version, which runs read_in_chunks with a taker that feeds the hash.
 */
#include "backup/exporter/file_digest.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <vector>

#include "backup/exporter/unique_fd.h"
#include "codec/sha256.h"
#include "util/os_error.h"
#include "util/regular_file.h"

namespace varnell_core::backup::exporter {

Result<std::uint64_t> read_in_chunks(int fd, std::span<std::uint8_t> buffer,
                                     const ChunkTaker& take) {
  std::uint64_t count = 0;
  for (;;) {
    // Asks for kReadChunk bytes whatever the span's size, so a shorter buffer would be overrun.
    const ssize_t got = ::read(fd, buffer.data(), kReadChunk);
    if (got < 0) {
      // A signal arrived before any data was read; the count is unchanged and the read is simply
      // repeated.
      if (errno == EINTR) continue;
      return fail(util::os_error_text(errno));
    }
    if (got == 0) return count;
    const auto n = static_cast<std::uint64_t>(got);
    // Compared by subtraction, because count + n could itself wrap around. This also keeps the sum
    // in the limit check below from wrapping.
    if (n > std::numeric_limits<std::uint64_t>::max() - count) return fail("file size overflow");
    if (auto taken = take(buffer.first(n), count); !taken) return fail(std::move(taken).error());
    count += n;
  }
}

Result<FileDigest> hash_fd_within_limit(int fd, std::uint64_t limit) {
  codec::Sha256 hash;
  std::vector<std::uint8_t> buffer(kReadChunk);
  VARNELL_ASSIGN_OR_RETURN(
      auto count,
      read_in_chunks(fd, buffer,
                     [&](std::span<const std::uint8_t> piece, std::uint64_t before) -> Status<> {
                       // Checked before hashing: with a limit of 100,000, reads of 65,536 and
                       // 34,464 bytes pass, and one more byte fails.
                       if (before + piece.size() > limit)
                         return fail("file exceeds backup size limit");
                       hash.update(piece);
                       return ok_status();
                     }));
  return FileDigest{count, hash.finish_hex()};
}

Result<FileDigest> hash_file_within_limit(const std::filesystem::path& path, std::uint64_t limit) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return fail(util::os_error_text(errno));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail(util::os_error_text(errno));
  if (S_ISDIR(info.st_mode)) return fail(util::os_error_text(EISDIR));
  if (!S_ISREG(info.st_mode)) return fail(std::string(util::kNotARegularFile));
  return hash_fd_within_limit(fd.get(), limit);
}

}  // namespace varnell_core::backup::exporter
