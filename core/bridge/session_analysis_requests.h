#pragma once

// Session analysis requests: questions about a whole stored session (its stints, its
// coaching report) or about all own sessions of one game, car and track (the lap-time
// progress). Each request opens its own connection (on_request_database), runs one read-only
// operation and drops it.

#include "bridge/method_index.h"
#include "bridge/session_report_request.h"

namespace varnell_core::bridge {

// Opens the database, then reads `sessionId` (text_param: missing or no text is "", which
// matches no session: "Query returned no rows"). Answers the stints value.
Result<json::Value> session_stints_request(const Request& request);
// Reads the whole params as a ProgressQuery before the database is opened (the JSON
// reader's message on failure), then opens and queries. Answers {"sessions":[...]}.
Result<json::Value> session_progress_request(const Request& request);

inline constexpr Method kSessionAnalysisMethods[] = {
    {"session_stints", session_stints_request},
    {"session_progress", session_progress_request},
    {"session_report", session_report_request},
};

}  // namespace varnell_core::bridge
