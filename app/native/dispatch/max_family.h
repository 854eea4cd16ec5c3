#pragma once

// Max's request methods: `max_status`, `max_prepare`, `max_config` (the settings, and the
// language to the Discord bot) and `max_audio` (on the blocking pool: recognition runs the
// speech model). The shell answers them with its own speech state, engine and bot (unknown
// without a speech state); `varnell-devtools ears` calls the same rows with its own.

#include <span>

namespace varnell_app::lib::requests {
struct NativeRow;
}  // namespace varnell_app::lib::requests

namespace varnell_app::native::dispatch {

std::span<const varnell_app::lib::requests::NativeRow> max_requests();

}  // namespace varnell_app::native::dispatch
