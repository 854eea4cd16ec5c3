#pragma once

// The game-overlay window's request methods (`overlay_show`, `overlay_edit`, `overlay_state`,
// `overlay_shortcuts`) as the native dispatcher hands them over. Never suspends.

#include <string_view>

#include "bridge/bridge.h"
#include "json/json_fwd.h"

namespace varnell_app::overlay {

struct GameOverlayState;

// The least form until the overlay window is the shell's: not handled for every name, so
// that the dispatcher's own table and the core answer them. `overlay_start`, `overlay_stop`
// and `overlay_status` stay not handled here for good: they are the overlay server's.
varnell_core::bridge::BridgeOutcome overlay_dispatch(std::string_view method,
                                                     const varnell_core::json::Value& params,
                                                     GameOverlayState* state);

}  // namespace varnell_app::overlay
