#pragma once

#include <filesystem>
#include <optional>

#include "platform/data_dir.h"

// The data directory a sub-command works on.
namespace varnell_devtools {

// `--data-dir`'s value when given, else the program's own data directory; none when that is
// empty or relative (the caller reports platform::kDataDirNotAbsolute), so that nothing is
// ever written into the folder the tool happens to run in. Links on its way are resolved, as
// the program does at start.
inline std::optional<std::filesystem::path> data_dir_option(
    const std::optional<std::filesystem::path>& given) {
  std::filesystem::path dir = given ? *given : varnell_core::platform::data_dir();
  if (!varnell_core::platform::usable_data_dir(dir)) return std::nullopt;
  return varnell_core::platform::canonical_data_dir(dir);
}

}  // namespace varnell_devtools
