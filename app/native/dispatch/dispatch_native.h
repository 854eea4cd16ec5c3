#pragma once

// The shell's native request methods, the router's stage between the peer link and the core:
// the backup requests first, then the game overlay's, then the methods of the own table (with
// the file and link methods), then the Discord bridge for "discord_…"; any other name is not
// handled and the router goes on. Source files only (app/lib/runtime/task.h).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/lib/runtime/task.h"
#include "app/lib/state/shell.h"
#include "bridge/bridge.h"
#include "json/json_fwd.h"

namespace varnell_app::native::dispatch {

// One request of the window `label`. Suspends (never blocking its worker) while the backup
// handler, a dialog or a blocking job runs.
varnell_app::lib::runtime::Task<varnell_core::bridge::BridgeOutcome> dispatch_native(
    varnell_app::lib::runtime::Runtime& runtime, varnell_app::lib::state::Shell& shell,
    const std::string& method, const varnell_core::json::Value& params, const std::string& label);

// Whether the own table has this exact name (the file and link methods are their modules').
bool is_table_method(std::string_view method);

// The Discord bridge's names: at least 8 bytes, beginning "discord_".
bool is_discord_method(std::string_view method);

// `overlay_start`'s params: `port` when it is a count from 1024 to 65535, else 0 (the
// server's default); `lanKey`, none when empty.
struct OverlayStart {
  std::uint16_t port = 0;
  std::optional<std::string> key;
};
OverlayStart read_overlay_start(const varnell_core::json::Value& params);

// {"port": port or null, "lanIp": the local-network address or null}; the address only when
// `lan` is set.
varnell_core::json::Value overlay_address_answer(std::optional<std::uint16_t> port, bool lan);

}  // namespace varnell_app::native::dispatch
