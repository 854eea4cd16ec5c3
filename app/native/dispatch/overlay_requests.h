#pragma once

// The game overlay window's request methods, each on the request's worker: `overlay_show`
// ({"shown": bool}; anything else hides) and `overlay_edit` ({"editing": bool}) answer the
// state after the change, `overlay_state` the state, `overlay_shortcuts` ({"toggle": text,
// "edit": text}) {"failed": [action names]}. Not handled while the shell has no game overlay.

#include <span>

namespace varnell_app::lib::requests {
struct NativeRow;
}  // namespace varnell_app::lib::requests

namespace varnell_app::native::dispatch {

std::span<const varnell_app::lib::requests::NativeRow> overlay_requests();

}  // namespace varnell_app::native::dispatch
