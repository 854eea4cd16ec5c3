#pragma once

// The link family of request rows: allow-listed addresses opened in the user's browser
// (`open_online`, `open_bug_report`, `open_support`, `open_mic_settings`) and desktop
// notifications (`notify`, `notify_permission`), answered on the request's worker.

#include <span>

namespace varnell_app::lib::requests {
struct NativeRow;
}  // namespace varnell_app::lib::requests

namespace varnell_app::native::links {

std::span<const varnell_app::lib::requests::NativeRow> links_requests();

}  // namespace varnell_app::native::links
