#pragma once
// The multi-lap channel overlay and corner-by-corner progress, in the comparison family.
// Parameters are read before the request opens its own connection (on_request_database);
// nothing is written to the database.
#include "base/result.h"
#include "bridge/request.h"
#include "json/json.h"

namespace varnell_core::bridge {

// `sessionId` by required_text_param ("missing sessionId"): {laps, truncated}.
Result<json::Value> multilap_laps_request(const Request& request);
// The 72 trace channel ids; no database.
Result<json::Value> multilap_channels_request(const Request& request);
// A MultiLapQuery (strict record): the multi-lap report.
Result<json::Value> multilap_compare_request(const Request& request);
// A ProgressQuery (parse_progress_query): the corner progress object.
Result<json::Value> corner_progress_request(const Request& request);

}  // namespace varnell_core::bridge
