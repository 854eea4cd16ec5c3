#pragma once

// Export and sharing requests: stored sessions and laps out of "gt7.db" (file names with CSV
// text, base64 MoTeC logs, shared-session files) and shared sessions back in. The handlers
// live in files of their own; this is the family's table. Each method opens its own
// connection.

#include "bridge/export_laps_request.h"
#include "bridge/method_index.h"
#include "bridge/session_file_requests.h"

namespace varnell_core::bridge {

inline constexpr Method kExportMethods[] = {
    {"export_session", export_session_request},
    {"export_online_session", export_online_session_request},
    {"export_laps", export_laps_request},
    {"import_session", import_session_request},
    {"copy_session", import_session_request},
};

}  // namespace varnell_core::bridge
