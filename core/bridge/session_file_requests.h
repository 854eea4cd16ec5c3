#pragma once

// Shared-session requests: a stored session out of "gt7.db" as a shared-session file text,
// and such a text back in as an imported session. Each request opens its own connection
// (on_request_database) for the call. Parameters are text parameters (text_param): missing
// or not a string counts as the empty text.

#include "bridge/request.h"

namespace varnell_core::bridge {

// `sessionId`, `driver`: the file text of export_session_file, as a JSON string.
Result<json::Value> export_session_request(const Request& request);
// The same through export_session_for_upload (completed own sessions only).
Result<json::Value> export_online_session_request(const Request& request);
// `json`: the file text. Refused above 64 MiB ("the session file is too large") before the
// database is opened; else import_session_file, answered as {driver, laps, sessionId,
// trackName}. import_session and copy_session are this one handler.
Result<json::Value> import_session_request(const Request& request);

}  // namespace varnell_core::bridge
