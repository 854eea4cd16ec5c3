/*
 * Tests containment on canonical paths, so both must exist.
 */
#include "platform/path_within.h"

#include <system_error>

namespace varnell_core::platform {

bool path_within(const std::filesystem::path& path, const std::filesystem::path& folder) {
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::canonical(path, error);
  if (error) return false;
  const std::filesystem::path root = std::filesystem::canonical(folder, error);
  if (error) return false;
  auto inside = resolved.begin();
  // With folder /a/b, the path /a/b/c matches both names and is inside, while /a runs out before
  // "b".
  for (const auto& component : root) {
    if (inside == resolved.end() || *inside != component) return false;
    ++inside;
  }
  return true;
}

}  // namespace varnell_core::platform
