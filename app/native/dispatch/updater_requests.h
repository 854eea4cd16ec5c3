#pragma once

// The updater's request methods (`updater_status`, `updater_check`, `updater_apply`,
// `updater_restart`), answered before the app-data gate on the blocking pool (a check waits
// on the network): the shell's updater answers them, and any other name beginning
// "updater_" ("Unknown updater operation"); without an updater they are unknown.

#include <span>

namespace varnell_app::lib::requests {
struct NativeRow;
}  // namespace varnell_app::lib::requests

namespace varnell_app::native::dispatch {

struct RequestRow;

std::span<const varnell_app::lib::requests::NativeRow> updater_requests();

// The row every other "updater_…" name finds.
const RequestRow& updater_catch_all();

}  // namespace varnell_app::native::dispatch
