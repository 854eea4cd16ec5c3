/*
 * Maps a page address to an embedded asset: scheme_asset_path turns the address into a key and
 * scheme_asset looks it up, giving the same error for a bad address as for an unknown asset.
 */
#include "app/desktop/scheme.h"

#include "app/assets/assets.h"
#include "app/desktop/desktop.h"
#include "codec/percent.h"

namespace varnell_app::desktop {

std::optional<std::string> scheme_asset_path(std::string_view uri) {
  if (!uri.starts_with(kPageOrigin)) return std::nullopt;
  std::string_view rest = uri.substr(kPageOrigin.size());
  // Cut before decoding, so that an escaped mark stays in the name: "a%3Fb?v=1" gives "/a?b".
  rest = rest.substr(0, rest.find_first_of("?#"));
  auto decoded = varnell_core::codec::percent_decode(rest);
  if (!decoded) return std::nullopt;
  return "/" + *decoded;
}

varnell_core::Result<std::pair<std::string, std::string>> scheme_asset(std::string_view uri) {
  const auto path = scheme_asset_path(uri);
  if (!path || *path == "/") return varnell_core::fail(std::string(kNoSuchAsset));
  auto asset = assets::lookup(*path);
  if (!asset) return varnell_core::fail(std::string(kNoSuchAsset));
  return std::pair(std::move(asset->bytes), std::string(asset->mime));
}

}  // namespace varnell_app::desktop
