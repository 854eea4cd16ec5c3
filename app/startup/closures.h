#pragma once

// The small callables through which the services started at set-up reach one another.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "bridge/bridge.h"
#include "engine/loop/engine_thread.h"
#include "overlay/overlay_server.h"

namespace varnell_app::startup {

namespace core = varnell_core;

// The embedded file that answers an overlay page path (resolve_page_asset's fallbacks, so a
// page path without a file of its own gets the index): its bytes and MIME type, or none.
std::optional<core::overlay::OverlayAsset> resolve_asset(std::string_view path);

// The overlay server's request link: the core request entry over the data directory, the
// engine commands dropped (overlay clients cannot drive the engine).
core::overlay::RequestLink bridge_call_closure(std::filesystem::path data_dir);
void discard_engine_command(core::engine::Command command);

// The hook run when an overlay client joins: asks the engine for a snapshot through its own
// sender (a failed send is ignored).
core::overlay::ClientConnectedHandler overlay_snapshot_hook(
    core::engine::loop::CommandSender sender);

}  // namespace varnell_app::startup
