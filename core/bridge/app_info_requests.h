#pragma once

// Application information requests: what the web interface learns about the program and
// its data directory. None takes a parameter.

#include "bridge/method_index.h"

namespace varnell_core::bridge {

// {"games": the game registry, "sharedMemory": true}.
Result<json::Value> games_request(const Request& request);
// {"channels": the 258 channel entries in catalogue order}.
Result<json::Value> registry_request(const Request& request);
// {"dataDir", "recordingsBytes", "sessions"}: the stored session data of "gt7.db"; zeros,
// never an error, when the database cannot be opened.
Result<json::Value> storage_info_request(const Request& request);

inline constexpr Method kAppInfoMethods[] = {
    {"games", games_request},
    {"registry", registry_request},
    {"storage_info", storage_info_request},
};

}  // namespace varnell_core::bridge
