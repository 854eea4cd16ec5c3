#pragma once

// The link and notification methods of the shell's native requests: allow-listed addresses
// opened in the user's browser, and desktop notifications.

#include <string>

#include "app/lib/state/shell.h"
#include "bridge/bridge.h"
#include "json/json_fwd.h"

namespace varnell_app::native::links {

// Answers the link and notification methods on the request's worker; not handled for every
// other name.
varnell_core::bridge::BridgeOutcome links_dispatch(varnell_app::lib::state::Shell& shell,
                                                   const std::string& method,
                                                   const varnell_core::json::Value& params);

}  // namespace varnell_app::native::links
