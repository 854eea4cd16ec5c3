#pragma once

// The lap export request: stored laps of one session as CSV text or as a MoTeC i2 log.

#include <span>

#include "exports/export_context.h"
#include "storage/db/session_rows.h"

namespace varnell_core::bridge {

struct Method;

// The export header of a stored session: the short name of the context's game, else (no
// game in the context) the category when the session has one, even empty, else "GT7".
exports::ExportContext export_context_of(const storage::db::StoredSession& session);

// The family's table of names and handlers, joined by the method index.
std::span<const Method> export_laps_methods();

}  // namespace varnell_core::bridge
