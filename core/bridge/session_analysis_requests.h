#pragma once

// Session analysis requests: questions about a whole stored session. Each request opens its
// own connection (open_database_in), runs one read and drops the connection. The handlers
// live in files of their own; this family only names them.

#include "bridge/method_index.h"
#include "bridge/session_report_request.h"

namespace varnell_core::bridge {

inline constexpr Method kSessionAnalysisMethods[] = {
    {"session_report", session_report_request},
};

}  // namespace varnell_core::bridge
