#include "storage/library/recording_path.h"

#include <vector>

namespace varnell_core::storage::library {

namespace {

bool plain_name(const std::filesystem::path& component) {
  const auto& name = component.native();
  return !name.empty() && name != "." && name != ".." && !component.has_root_name() &&
         !component.has_root_directory() && name.find('\0') == std::string::npos;
}

}  // namespace

std::filesystem::path recordings_folder(const std::filesystem::path& data_dir) {
  return data_dir / kRecordingsFolderName;
}

bool recording_path_in_folder(const std::filesystem::path& recordings,
                              const std::filesystem::path& path) {
  // The folder is ours: spelled "a/./recordings/" it is still a/recordings.
  const std::filesystem::path normal = recordings.lexically_normal();
  std::vector<std::filesystem::path> folder(normal.begin(), normal.end());
  if (!folder.empty() && folder.back().empty()) folder.pop_back();
  // A folder without a name of its own (the root, "") would take in everything.
  if (folder.empty() || !plain_name(folder.back())) return false;

  auto it = path.begin();
  for (const auto& component : folder) {
    if (it == path.end() || it->native() != component.native()) return false;
    ++it;
  }
  if (it == path.end()) return false;
  for (; it != path.end(); ++it)
    if (!plain_name(*it)) return false;
  return true;
}

}  // namespace varnell_core::storage::library
