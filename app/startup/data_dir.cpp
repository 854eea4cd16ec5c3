/*
 * Uses the platform directory when one is given, otherwise creates and checks a private folder
 * below the temporary directory.
 */
#include "app/startup/data_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/data_dir.h"

namespace varnell_app::startup {

varnell_core::Result<std::filesystem::path> resolve_data_dir(
    const std::filesystem::path& platform_dir, const std::filesystem::path& temp_dir) {
  if (!platform_dir.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(platform_dir, ignored);
    return varnell_core::platform::canonical_data_dir(platform_dir);
  }
  const std::filesystem::path dir = temp_dir / kFallbackDataDir;
  const auto unsafe = [&dir] {
    return varnell_core::fail(std::string(kDataDirNotSafe) + dir.string());
  };
  // EEXIST is accepted because an earlier run may have made the folder; the checks below decide.
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return unsafe();
  struct stat info {};
  // lstat does not follow a link, so a link here fails S_ISDIR.
  if (::lstat(dir.c_str(), &info) != 0) return unsafe();
  // Mode 0755 leaves 055 after the mask and is refused; 0700 leaves 0.
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)
    return unsafe();
  return varnell_core::platform::canonical_data_dir(dir);
}

}  // namespace varnell_app::startup
