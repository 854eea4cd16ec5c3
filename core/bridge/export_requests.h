#pragma once

// Export and sharing requests: stored sessions and laps leave "gt7.db" as answers (file
// names with CSV text, base64 MoTeC logs). Each method opens its own connection.

#include "bridge/export_laps_request.h"
#include "bridge/method_index.h"

namespace varnell_core::bridge {

inline constexpr Method kExportMethods[] = {
    {"export_laps", export_laps_request},
};

}  // namespace varnell_core::bridge
