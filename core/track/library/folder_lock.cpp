#include "track/library/folder_lock.h"

#include <map>
#include <memory>
#include <string>
#include <system_error>

namespace varnell_core::track::library {
namespace {

// The folder's absolute path with links resolved as far as it exists, so that "tracks" and
// "./tracks/" share one lock.
std::string folder_key(const std::filesystem::path& folder) {
  std::error_code ec;
  auto key = std::filesystem::weakly_canonical(folder, ec);
  if (ec) {
    key = std::filesystem::absolute(folder, ec);
    if (ec) key = folder;
  }
  key = key.lexically_normal();
  if (!key.has_filename() && key.has_relative_path()) key = key.parent_path();  // "a/b/"
  return key.string();
}

}  // namespace

std::unique_lock<std::mutex> lock_track_folder(const std::filesystem::path& folder) {
  static std::mutex registry_lock;
  static std::map<std::string, std::unique_ptr<std::mutex>> locks;
  const std::string key = folder_key(folder);
  std::mutex* lock = nullptr;
  {
    const std::lock_guard guard(registry_lock);
    auto& slot = locks[key];
    if (!slot) slot = std::make_unique<std::mutex>();
    lock = slot.get();
  }
  return std::unique_lock(*lock);
}

}  // namespace varnell_core::track::library
