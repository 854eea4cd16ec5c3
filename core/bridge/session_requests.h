#pragma once

// Session requests: the stored-session library of "gt7.db" (lists, history pages, the
// catalog of contexts, one session's row, edits, deletion and retention). Each request
// opens its own connection (on_request_database) and drops it before answering. Sessions are
// answered as session rows (session_metadata_value). `sessionId` and `id` are text
// parameters: anything but a string matches no session.

#include <cstdint>
#include <span>

#include "json/json_fwd.h"

namespace varnell_core::bridge {

struct Method;

// `days` of apply_retention: a non-negative JSON integer, clamped to 4,294,967,295 (a whole
// number beyond the JSON integers counts as above it); anything else is 30.
std::uint32_t retention_days(const json::Value& params);

// The family's table of names and handlers, joined by the method index.
std::span<const Method> session_methods();

}  // namespace varnell_core::bridge
