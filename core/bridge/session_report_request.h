#pragma once

// The coaching report of a stored session (`session_report`): its lap analyses, loaded as
// `lap_analyses` answers them, made into the report.

#include "bridge/method_index.h"

namespace varnell_core::bridge {

// Opens the database, then reads `sessionId` (a text parameter: missing or not a string is
// the empty id). An unknown session has no analyses and answers the report of no laps; a
// failing load answers the database's error text.
Result<json::Value> session_report_request(const Request& request);

}  // namespace varnell_core::bridge
