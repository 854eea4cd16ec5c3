/*
 * Chooses the per-user folders by trying sources in a fixed order and taking the first that gives
 * an absolute path. The XDG variable comes first, then HOME with a fixed subfolder, and only the
 * data folder goes on to the password database. An empty path means "no answer" from the helpers
 * up to the callers.
 */
#include "platform/data_dir.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <system_error>
#include <vector>

namespace varnell_core::platform {
namespace {

// A variable naming an absolute path, or an empty path.
std::filesystem::path absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return {};
  std::filesystem::path path(value);
  return path.is_absolute() ? path : std::filesystem::path();
}

// The home folder of the user's entry in the password database, or an empty path.
std::filesystem::path password_home() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system sets no limit, so a starting size is needed here.
  if (size <= 0) size = 16384;
  std::vector<char> buffer(static_cast<std::size_t>(size));
  struct passwd entry {};
  struct passwd* found = nullptr;
  // ERANGE means the entry's strings did not fit: the buffer doubles (16384, 32768, ...) until one
  // last try at 1 MiB, after which `found` stays null.
  while (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) == ERANGE &&
         buffer.size() < (1u << 20))
    buffer.resize(buffer.size() * 2);
  if (found == nullptr || found->pw_dir == nullptr || *found->pw_dir == '\0') return {};
  // pw_dir points into `buffer`, so the path copies the text before the buffer is destroyed.
  std::filesystem::path home(found->pw_dir);
  return home.is_absolute() ? home : std::filesystem::path();
}

}  // namespace

std::filesystem::path data_dir() {
  if (auto xdg = absolute_env("XDG_DATA_HOME"); !xdg.empty()) return xdg / kAppIdentifier;
  if (auto home = absolute_env("HOME"); !home.empty())
    return home / ".local" / "share" / kAppIdentifier;
  if (auto home = password_home(); !home.empty()) return home / ".local" / "share" / kAppIdentifier;
  return {};
}

std::filesystem::path canonical_data_dir(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(dir, ec);
  return ec || resolved.empty() ? dir : resolved;
}

std::filesystem::path cache_dir() {
  if (auto xdg = absolute_env("XDG_CACHE_HOME"); !xdg.empty()) return xdg / kAppIdentifier;
  if (auto home = absolute_env("HOME"); !home.empty()) return home / ".cache" / kAppIdentifier;
  return {};
}

std::filesystem::path config_dir() {
  if (auto xdg = absolute_env("XDG_CONFIG_HOME"); !xdg.empty()) return xdg / kAppIdentifier;
  if (auto home = absolute_env("HOME"); !home.empty()) return home / ".config" / kAppIdentifier;
  return {};
}

}  // namespace varnell_core::platform
