#pragma once

// The shell's own request methods: the frame pacing (`frame_ack`) and the windows' save
// answer (`flushed`), both answered before the app-data gate; the windows (`open_window`,
// `list_windows`, `set_fullscreen`, `is_fullscreen`, `list_monitors`); the build's deployment
// values (`deployment_info`); the device plugin's
// four (`keep_awake`, `set_immersive`, `ensure_microphone`, `ensure_local_network`, unknown
// without the plugin); the overlay server's (`overlay_start`, `overlay_stop`,
// `overlay_status`).

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "json/json_fwd.h"

namespace varnell_app::lib::requests {
struct NativeRow;
}  // namespace varnell_app::lib::requests
namespace varnell_app::lib::state {
struct LinkHosts;
}  // namespace varnell_app::lib::state

namespace varnell_app::native::dispatch {

std::span<const varnell_app::lib::requests::NativeRow> shell_requests();

// A request id of the `flushed` answer: an unsigned integer, nothing else (-1, 1.5, "7" are
// none).
std::optional<std::uint64_t> flush_request_id(const varnell_core::json::Value& params);

// `overlay_start`'s params: `port` when it is a count from 1024 to 65535, else 0 (the
// server's default); `lanKey`, none when empty.
struct OverlayStart {
  std::uint16_t port = 0;
  std::optional<std::string> key;
};
OverlayStart read_overlay_start(const varnell_core::json::Value& params);

// `deployment_info`'s answer: {"gt7Dataset", "makerHost", "onlineEndpoint", "version",
// "worldDataset"}, each a text ("" when the build does not set it); `makerHost` is the host
// the link checks use, `version` the program's.
varnell_core::json::Value deployment_answer(const varnell_app::lib::state::LinkHosts& hosts);

// {"port": port or null, "lanIp": the local-network address or null}; the address only when
// `lan` is set.
varnell_core::json::Value overlay_address_answer(std::optional<std::uint16_t> port, bool lan);

}  // namespace varnell_app::native::dispatch
