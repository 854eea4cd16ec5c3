#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "base/result.h"
#include "platform/data_dir.h"
#include "util/uuid.h"

// The folder a sub-command works in: the given data directory, or a private empty folder
// under the system's temporary directory, removed with everything in it at the end.
namespace varnell_devtools {

struct TempFolder {
  std::filesystem::path path;
  TempFolder() = default;
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

// `given` (links on its way resolved, as the program does at start), else a new
// "<prefix><uuid>" folder kept in `temp`; "cannot make a temporary folder: ..." when it
// cannot be made.
inline varnell_core::Result<std::filesystem::path> working_folder(
    const std::optional<std::filesystem::path>& given, const std::string& prefix,
    TempFolder& temp) {
  if (given) return varnell_core::platform::canonical_data_dir(*given);
  std::error_code error;
  temp.path =
      std::filesystem::temp_directory_path(error) / (prefix + varnell_core::util::new_uuid_v4());
  if (error || !std::filesystem::create_directory(temp.path, error))
    return varnell_core::fail("cannot make a temporary folder: " + error.message());
  return varnell_core::platform::canonical_data_dir(temp.path);
}

}  // namespace varnell_devtools
