/*
 * Turns a page path into a file name and tries that name, two variants of it and then the index
 * page against the table.
 */
#include "app/assets/page_asset.h"

#include <string>

#include "codec/percent.h"
#include "util/unicode.h"

namespace varnell_app::assets {

std::optional<Asset> resolve_page_asset_in(const AssetTable& table, std::string_view path) {
  if (path.ends_with('/')) path.remove_suffix(1);
  const auto decoded = varnell_core::codec::percent_decode(path);
  std::string name = varnell_core::util::utf8_lossy(decoded ? *decoded : std::string(path));
  if (name.empty()) name = "index.html";
  // The first name found decides: if its stream does not decode, the result is none and no later
  // name is tried.
  for (const std::string& candidate : {name, name + ".html", name + "/index.html"}) {
    if (find_asset(table, candidate)) return lookup_in(table, candidate);
  }
  return lookup_in(table, "index.html");
}

std::optional<Asset> resolve_page_asset(std::string_view path) {
  return resolve_page_asset_in(embedded_assets(), path);
}

}  // namespace varnell_app::assets
