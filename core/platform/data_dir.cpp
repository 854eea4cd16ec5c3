#include "platform/data_dir.h"

#include <cstdlib>
#include <system_error>

namespace varnell_core::platform {
namespace {

constexpr const char* kAppId = "com.varnell.app";

// A variable naming an absolute path, or an empty path.
std::filesystem::path absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return {};
  std::filesystem::path path(value);
  return path.is_absolute() ? path : std::filesystem::path();
}

}  // namespace

std::filesystem::path data_dir() {
  if (auto xdg = absolute_env("XDG_DATA_HOME"); !xdg.empty()) return xdg / kAppId;
  if (auto home = absolute_env("HOME"); !home.empty()) return home / ".local" / "share" / kAppId;
  std::error_code ec;
  auto tmp = std::filesystem::temp_directory_path(ec);
  if (ec) tmp = "/tmp";
  return tmp / "varnell-appdata";
}

}  // namespace varnell_core::platform
