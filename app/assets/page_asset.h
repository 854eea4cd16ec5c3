#pragma once

// Which embedded file answers a page path of the overlay server: the lookup a browser's path
// needs on top of the exact table lookup. Any thread.

#include <optional>
#include <string_view>

#include "app/assets/assets.h"

namespace varnell_app::assets {

// `path` without a leading "/": one trailing "/" dropped, percent-decoded (a "%" without two
// hex digits kept as it is), invalid UTF-8 replaced by U+FFFD; "" is "index.html". Then the
// file of that name, else name + ".html", else name + "/index.html", else "index.html", so a
// page path without a file of its own is answered with the index page. None only when the
// table has none of them (or a stream is damaged).
std::optional<Asset> resolve_page_asset_in(const AssetTable& table, std::string_view path);
// The same in the embedded table.
std::optional<Asset> resolve_page_asset(std::string_view path);

}  // namespace varnell_app::assets
