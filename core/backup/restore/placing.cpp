/*
 * Decides whether a path may be written during a restore, hashes a file so that contents can be
 * compared, and removes a database with its side files. The path check first compares components
 * as text and then walks the folders on disk, so a path that leaves the root is refused before
 * anything is looked up. Its verdict holds for the moment of the call and is stored nowhere, so
 * callers ask again before a later write.
 */
#include "backup/restore/placing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "codec/sha256.h"
#include "util/os_error.h"
#include "util/regular_file.h"
#include "util/unicode.h"

namespace varnell_core::backup::restore {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kChunk = 65'536;

// The non-empty components of the path after lexical normalisation.
std::vector<fs::path> components(const fs::path& path) {
  std::vector<fs::path> parts;
  // A trailing slash leaves an empty last component: "/data/app/" gives "/", "app" and "data"
  // parts plus an empty one, which would make the same root compare as longer.
  for (const fs::path& part : path.lexically_normal())
    if (!part.empty()) parts.push_back(part);
  return parts;
}

}  // namespace

Status<> check_restore_destination(const fs::path& root, const fs::path& destination) {
  const std::vector<fs::path> root_parts = components(root);
  const std::vector<fs::path> parts = components(destination);
  if (parts.size() < root_parts.size() ||
      !std::equal(root_parts.begin(), root_parts.end(), parts.begin()))
    return fail("restore destination escapes app data");
  // ".." left after normalisation climbs above the root.
  for (std::size_t i = root_parts.size(); i < parts.size(); ++i)
    if (parts[i] == "..") return fail("restore destination escapes app data");
  fs::path so_far = root;
  // Stops before the last component: for root "/data" and destination "/data/recordings/a.bin"
  // just "/data/recordings" is examined.
  for (std::size_t i = root_parts.size(); i + 1 < parts.size(); ++i) {
    so_far /= parts[i];
    struct stat info {};
    if (::lstat(so_far.c_str(), &info) != 0) {
      if (errno == ENOENT) continue;  // created later by the restore
      return fail(util::os_error_text(errno));
    }
    if (S_ISLNK(info.st_mode))
      return fail("app data destination traverses a symbolic link: " +
                  util::utf8_lossy(so_far.string()));
    if (!S_ISDIR(info.st_mode))
      return fail("restore parent is not a directory: " + util::utf8_lossy(so_far.string()));
  }
  return ok_status();
}

Result<std::string> sha256_file_hex(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(util::os_error_text(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat info {};
  // Asked of the open descriptor, not the path, so the type judged belongs to the very file that
  // is read below.
  if (::fstat(fd, &info) != 0) return fail(util::os_error_text(errno));
  if (S_ISDIR(info.st_mode)) return fail(util::os_error_text(EISDIR));
  if (!S_ISREG(info.st_mode)) return fail(std::string(util::kNotARegularFile));
  codec::Sha256 hash;
  std::vector<std::uint8_t> chunk(kChunk);
  for (;;) {
    const ssize_t got = ::read(fd, chunk.data(), chunk.size());
    // A signal that interrupts the read is no failure; the same read is tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return fail(util::os_error_text(errno));
    if (got == 0) break;
    hash.update(std::span(chunk.data(), static_cast<std::size_t>(got)));
  }
  return hash.finish_hex();
}

void remove_database_files(const fs::path& folder) {
  for (const char* name : {"gt7.db", "gt7.db-wal", "gt7.db-shm"}) ::unlink((folder / name).c_str());
}

}  // namespace varnell_core::backup::restore
