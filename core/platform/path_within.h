#pragma once

#include <filesystem>

namespace varnell_core::platform {

// Whether `path` lies inside `folder` (or is it): both resolved by the system to their
// canonical absolute form (links followed, "." and ".." gone), then compared whole component
// by whole component, so that a folder "data" does not hold "database". False when either
// cannot be resolved (it does not exist, a link loops, no permission). Any thread; the answer
// holds for the moment of the call only.
bool path_within(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace varnell_core::platform
