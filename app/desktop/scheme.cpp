#include "app/desktop/scheme.h"

#include "app/assets/assets.h"
#include "app/desktop/desktop.h"

namespace varnell_app::desktop {

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> scheme_asset_path(std::string_view uri) {
  if (!uri.starts_with(kPageOrigin)) return std::nullopt;
  std::string_view rest = uri.substr(kPageOrigin.size());
  rest = rest.substr(0, rest.find_first_of("?#"));
  std::string path = "/";
  path.reserve(rest.size() + 1);
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] != '%') {
      path += rest[i];
      continue;
    }
    if (i + 2 >= rest.size()) return std::nullopt;
    const int high = hex_digit(rest[i + 1]);
    const int low = hex_digit(rest[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    path += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return path;
}

varnell_core::Result<std::pair<std::string, std::string>> scheme_asset(std::string_view uri) {
  const auto path = scheme_asset_path(uri);
  if (!path || *path == "/") return varnell_core::fail(std::string(kNoSuchAsset));
  auto asset = assets::lookup(*path);
  if (!asset) return varnell_core::fail(std::string(kNoSuchAsset));
  return std::pair(std::move(asset->bytes), std::string(asset->mime));
}

}  // namespace varnell_app::desktop
