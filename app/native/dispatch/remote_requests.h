#pragma once

// The peer link's request methods as this build has them: `remote_status` (the link's status
// JSON), `remote_share_start` (the engineer code, from the first 40 characters of the params'
// `name` when it is a string), `remote_share_stop` and `remote_disconnect` (null), each on the
// blocking pool under a write permit.

#include <span>

namespace varnell_app::lib::requests {
struct NativeRow;
}  // namespace varnell_app::lib::requests

namespace varnell_app::native::dispatch {

std::span<const varnell_app::lib::requests::NativeRow> remote_requests();

}  // namespace varnell_app::native::dispatch
