#pragma once

// The `varnell` scheme's answers without the toolkit: which embedded asset an address
// names, and the asset itself. Any thread.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"

namespace varnell_app::desktop {

// The asset key of "varnell://localhost/PATH?QUERY#FRAGMENT": "/" + PATH with its %XX
// escapes decoded; none for another scheme or host, or a bad escape.
std::optional<std::string> scheme_asset_path(std::string_view uri);

// The asset's bytes and MIME type through the embedded table's lookup; "no such asset"
// for anything else.
varnell_core::Result<std::pair<std::string, std::string>> scheme_asset(std::string_view uri);

}  // namespace varnell_app::desktop
