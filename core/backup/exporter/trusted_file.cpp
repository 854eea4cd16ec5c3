/*
 * Decides whether a path below a root may be read as a plain file, and opens it so that the
 * decision still holds. trusted_file_metadata compares the components as text, walks them with
 * lstat from the root down and confirms the outcome with realpath. The device and inode it returns
 * go to open_checked_file, which compares them with the descriptor it really opened, so a file
 * replaced between the two calls is refused.
 */
#include "backup/exporter/trusted_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "util/os_error.h"

namespace varnell_core::backup::exporter {

namespace {

bool is_absence(int error) { return error == ENOENT || error == ENOTDIR; }

// The path's components: a leading "/" is one, then every name between separators; empty
// names and "." are dropped.
std::vector<std::string> lexical_components(std::string_view text) {
  std::vector<std::string> parts;
  // The leading separator is kept as a component so that absolute and relative paths cannot match:
  // "/a//b/./c" gives "/", "a", "b", "c", while "a/b" gives "a", "b".
  if (!text.empty() && (text.front() == '/' || text.front() == '\\')) parts.emplace_back("/");
  std::string current;
  auto flush = [&] {
    if (!current.empty() && current != ".") parts.push_back(current);
    current.clear();
  };
  for (const char c : text) {
    if (c == '/' || c == '\\') {
      flush();
    } else {
      current.push_back(c);
    }
  }
  flush();
  return parts;
}

bool starts_with_components(const std::vector<std::string>& path,
                            const std::vector<std::string>& root) {
  // Whole components are compared, so "/data2/x" does not begin with "/data", which a plain string
  // prefix test would accept.
  if (path.size() < root.size()) return false;
  for (std::size_t i = 0; i < root.size(); ++i)
    if (path[i] != root[i]) return false;
  return true;
}

// realpath(3): the canonical path, or the errno of the failure.
Result<std::string, int> resolve_canonical(const std::filesystem::path& path) {
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                       &std::free);
  if (!resolved) return fail(errno);
  return std::string(resolved.get());
}

}  // namespace

Result<std::optional<TrustedFile>> trusted_file_metadata(const std::filesystem::path& root,
                                                         const std::filesystem::path& path) {
  const auto root_parts = lexical_components(root.string());
  const auto path_parts = lexical_components(path.string());
  if (!starts_with_components(path_parts, root_parts)) return fail(std::string(kOutsideRoot));
  const std::optional<TrustedFile> nothing;

  struct stat info {};
  if (::stat(root.c_str(), &info) != 0) {
    if (is_absence(errno)) return nothing;
    return fail(util::os_error_text(errno));
  }
  if (!S_ISDIR(info.st_mode)) return nothing;
  auto canonical_root = resolve_canonical(root);
  if (!canonical_root) return fail(util::os_error_text(canonical_root.error()));

  if (path_parts.size() == root_parts.size()) return nothing;
  std::filesystem::path current = root;
  for (std::size_t i = root_parts.size(); i < path_parts.size(); ++i) {
    const std::string& part = path_parts[i];
    // The text comparison above lets ".." through: "/data/../etc" does begin with "/data". It has
    // to stop here, before it is appended and looked up.
    if (part == ".." || part == "/") return nothing;
    current /= part;
    if (::lstat(current.c_str(), &info) != 0) {
      if (is_absence(errno)) return nothing;
      return fail(util::os_error_text(errno));
    }
    if (S_ISLNK(info.st_mode)) return nothing;
    const bool last = i + 1 == path_parts.size();
    if (!last && !S_ISDIR(info.st_mode)) return nothing;
    if (last && !S_ISREG(info.st_mode)) return nothing;
  }
  // info still holds the lstat of the last component. The loop ran at least once, because a path
  // with no component below the root returned earlier.
  TrustedFile found{static_cast<std::uint64_t>(info.st_size), info.st_dev, info.st_ino};

  auto resolved = resolve_canonical(current);
  if (!resolved) {
    if (is_absence(resolved.error())) return nothing;
    return fail(util::os_error_text(resolved.error()));
  }
  // Both sides are resolved, so a root that is itself reached through a link still compares equal.
  // This catches a folder that became a link after its lstat above.
  if (!starts_with_components(lexical_components(*resolved), lexical_components(*canonical_root)))
    return nothing;
  return std::optional<TrustedFile>(found);
}

Result<UniqueFd> open_checked_file(const std::filesystem::path& path, std::string_view name,
                                   const std::optional<TrustedFile>& expected) {
  const std::string redirected = std::string(kMissingOrRedirected) + std::string(name);
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    // ELOOP is what O_NOFOLLOW reports for a final link, so it counts as a redirection and not as
    // a system failure.
    if (is_absence(errno) || errno == ELOOP) return fail(redirected);
    return fail(util::os_error_text(errno));
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return fail(util::os_error_text(errno));
  if (!S_ISREG(info.st_mode)) return fail(redirected);
  // An inode number is unique only within its device, so both must match. The size is not compared
  // here.
  if (expected && (info.st_dev != expected->device || info.st_ino != expected->inode))
    return fail(redirected);
  return fd;
}

}  // namespace varnell_core::backup::exporter
