#pragma once

// Where the program keeps its data: the per-user application-data directory, else a
// folder "varnell-appdata" in the system's temporary folder. That folder is shared with every
// local user, who could prepare it in advance (a link, or a folder of theirs): it is made
// 0700 and accepted only as this user's own folder, not a link and without group or other
// access; otherwise start-up ends with "data directory is not safe: " and the path. Either way
// the answer has the links on its way resolved (platform::canonical_data_dir), so that
// "gt7.db" opens in a data directory reached through a link.

#include <filesystem>

#include "base/result.h"

namespace varnell_app::startup {

inline constexpr const char* kFallbackDataDir = "varnell-appdata";
inline constexpr std::string_view kDataDirNotSafe = "data directory is not safe: ";

// `platform_dir` (platform::data_dir()) when it is not empty, created with its parents (a
// failure is ignored); else the checked fallback below `temp_dir`.
varnell_core::Result<std::filesystem::path> resolve_data_dir(
    const std::filesystem::path& platform_dir, const std::filesystem::path& temp_dir);

}  // namespace varnell_app::startup
