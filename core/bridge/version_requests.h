#pragma once

// Dashboard version requests: thirty named versions of the request's game's dashboard
// (documents/version_store.h).
#include "bridge/method_index.h"

namespace varnell_core::bridge {

// `json` (the entry's size guard first), `label` (text_param): the new version's
// {"at","bytes","id","label"}; "refusing to save invalid JSON: " + message; the operating
// system's text of a failed folder or file write.
Result<json::Value> version_save_request(const Request& request);
// The game's versions newest first; [] without any.
Result<json::Value> version_list_request(const Request& request);
// `id`: the version's text as a JSON string; null for an id of anything but 1 to 20
// digits, a missing or unreadable file or invalid JSON.
Result<json::Value> version_load_request(const Request& request);
// `id`: removes the version's two files; null always.
Result<json::Value> version_delete_request(const Request& request);

inline constexpr Method kVersionMethods[] = {
    {"version_save", version_save_request},
    {"version_list", version_list_request},
    {"version_load", version_load_request},
    {"version_delete", version_delete_request},
};

}  // namespace varnell_core::bridge
