#pragma once
// Setup requests: the setup library and the setup declared for a session, in "gt7.db".
// Each request reads its parameters first, then opens its own connection
// (on_request_database) and drops it before it writes the answer; the operations' error texts
// pass through unchanged.
#include "bridge/method_index.h"

namespace varnell_core::bridge {

// None: every saved setup, newest first.
Result<json::Value> setup_library_request(const Request& request);
// A SetupDraft (read strictly): the stored setup.
Result<json::Value> setup_save_request(const Request& request);
// A SetupPatch (read strictly): the renamed setup.
Result<json::Value> setup_update_request(const Request& request);
// `id` (text_param: missing is "", which no setup has): null.
Result<json::Value> setup_delete_request(const Request& request);
// `sessionId` (text_param) and `setupId`: a non-empty string declares that setup, null or
// absent clears; anything else is "invalid setup ID" before the database is opened. The
// new declaration, or null after clearing.
Result<json::Value> setup_assign_request(const Request& request);
// `sessionId` (text_param): the session's declaration, or null.
Result<json::Value> session_setup_request(const Request& request);

inline constexpr Method kSetupMethods[] = {
    {"setup_library", setup_library_request}, {"setup_save", setup_save_request},
    {"setup_update", setup_update_request},   {"setup_delete", setup_delete_request},
    {"setup_assign", setup_assign_request},   {"session_setup", session_setup_request},
};

}  // namespace varnell_core::bridge
