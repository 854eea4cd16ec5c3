#pragma once

// Session requests: the stored-session library of "gt7.db" (lists, history pages, the
// catalog of contexts, one session's row, edits, deletion and retention). Each request
// opens its own connection (on_request_database) and drops it before answering. Sessions are
// answered as session rows (session_metadata_value). `sessionId` and `id` are text
// parameters: anything but a string matches no session.

#include "bridge/method_index.h"

namespace varnell_core::bridge {

// Every session row, newest first (ties by id descending).
Result<json::Value> list_sessions_request(const Request& request);
// The whole params as a session query, read before the database is opened: {"items": one
// page of session rows, "total": all matches}.
Result<json::Value> query_sessions_request(const Request& request);
// One catalog row per known context.
Result<json::Value> session_catalog_request(const Request& request);
// The row of `sessionId`, or null.
Result<json::Value> session_metadata_request(const Request& request);
// `patch` (read first; missing is the empty patch) applied to `sessionId`: the row after it.
Result<json::Value> update_session_metadata_request(const Request& request);
// Deletes `id` (not `sessionId`) with its recording when that lies in "recordings": null.
Result<json::Value> delete_session_request(const Request& request);
// Deletes the sessions older than `days` (read first): their number.
Result<json::Value> apply_retention_request(const Request& request);

inline constexpr Method kSessionMethods[] = {
    {"list_sessions", list_sessions_request},
    {"query_sessions", query_sessions_request},
    {"session_catalog", session_catalog_request},
    {"session_metadata", session_metadata_request},
    {"update_session_metadata", update_session_metadata_request},
    {"delete_session", delete_session_request},
    {"apply_retention", apply_retention_request},
};

// `days` of apply_retention: a non-negative JSON integer, clamped to 4,294,967,295 (a whole
// number beyond the JSON integers counts as above it); anything else is 30.
std::uint32_t retention_days(const json::Value& params);

}  // namespace varnell_core::bridge
