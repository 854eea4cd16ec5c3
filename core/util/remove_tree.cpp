/*
 * Deletes entries of a folder, working down the tree through directory descriptors and single
 * names instead of full paths. Both entry points open the folder and give each name to remove_at,
 * which empties a directory before removing it.
 */
#include "util/remove_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace varnell_core::util {

namespace {

constexpr int kMaxDepth = 64;

// The names are collected before the caller removes anything, so deletions cannot disturb the
// listing.
std::vector<std::string> entry_names(int dir_fd) {
  std::vector<std::string> names;
  // closedir closes the descriptor it works on, and the caller still needs its own. The two share
  // one read position, so a second listing of `dir_fd` would start where this one ended.
  const int listing = ::dup(dir_fd);
  if (listing < 0) return names;
  DIR* dir = ::fdopendir(listing);
  if (dir == nullptr) {
    ::close(listing);
    return names;
  }
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(dir);
  return names;
}

int remove_at(int parent, const std::string& name, int depth) {
  struct stat st {};
  if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ::unlinkat(parent, name.c_str(), 0) == 0 ? 0 : errno;
  // The named entry has depth 0, so folders at depths 0 to 63 are entered; one at 64 goes only if
  // it is empty.
  if (depth < kMaxDepth) {
    const int dir = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // A link put in the folder's place since the stat is not entered; removing it below
    // fails (it is no folder), which is as good.
    if (dir >= 0) {
      // Errors inside are dropped: whatever stays makes the removal of this folder fail below, and
      // that errno is returned.
      for (const auto& inner : entry_names(dir)) (void)remove_at(dir, inner, depth + 1);
      ::close(dir);
    }
  }
  return ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

int open_folder(const std::filesystem::path& folder) {
  return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

int remove_entry(const std::filesystem::path& folder, std::string_view name) {
  const int dir = open_folder(folder);
  if (dir < 0) return errno;
  const int result = remove_at(dir, std::string(name), 0);
  ::close(dir);
  return result;
}

int remove_entries_starting(const std::filesystem::path& folder, std::string_view prefix) {
  const int dir = open_folder(folder);
  if (dir < 0) return errno == ENOENT ? 0 : errno;
  int first_error = 0;
  for (const auto& name : entry_names(dir)) {
    if (!name.starts_with(prefix)) continue;
    const int error = remove_at(dir, name, 0);
    // A name that vanished after the listing is already as wanted.
    if (error != 0 && error != ENOENT && first_error == 0) first_error = error;
  }
  ::close(dir);
  return first_error;
}

}  // namespace varnell_core::util
