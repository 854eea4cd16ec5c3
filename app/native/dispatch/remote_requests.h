#pragma once

// The peer link's own request methods: `remote_status` (the link's status JSON),
// `remote_share_start` (the engineer code, from the first 40 characters of the params' `name`
// when it is a string), `remote_share_stop` and `remote_disconnect` (null), `remote_connect`
// (the driver's name), `remote_driver_state` (null), `remote_sync_source` (the follow's
// identity or null) and `copy_synced_session` (the core's import answer), each on the
// blocking pool under a write permit. What every other method does while the app follows a
// driver is the router's step over remote/entry's `route_while_following`.

#include <span>

namespace varnell_app::lib::requests {
struct NativeRow;
}  // namespace varnell_app::lib::requests

namespace varnell_app::native::dispatch {

std::span<const varnell_app::lib::requests::NativeRow> remote_requests();

}  // namespace varnell_app::native::dispatch
