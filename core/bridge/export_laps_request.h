#pragma once

// The lap export request: stored laps of one session as CSV text or as a MoTeC i2 log.

#include "bridge/request.h"
#include "exports/export_context.h"
#include "storage/db/session_rows.h"

namespace varnell_core::bridge {

// The export header of a stored session: the short name of the context's game, else (no
// game in the context) the category when the session has one, even empty, else "GT7".
exports::ExportContext export_context_of(const storage::db::StoredSession& session);

// `export_laps`: {"name", "content"} (CSV) or {"name", "base64"} (MoTeC, `format` exactly
// "motec"; only the first exported lap). Laps: the first with the string `lapId`; else the
// first numbered `lap` (a JSON integer in the signed 64-bit range; 3.0 is none) whose time
// lies within 0.5 ms of `timeMs` when that is a number; else every lap with a trace. Laps
// whose trace cannot be loaded are left out; none left is "this lap has no detailed data".
// Opens its own connection and only reads.
Result<json::Value> export_laps_request(const Request& request);

}  // namespace varnell_core::bridge
