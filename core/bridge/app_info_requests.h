#pragma once

// Application information requests: what the web interface learns about the program and
// its data directory. None takes a parameter.

#include <cstddef>

#include "bridge/method_index.h"

namespace varnell_core::bridge {

// {"games": the game registry, "sharedMemory": true}.
Result<json::Value> games_request(const Request& request);
// {"channels": the 258 channel entries in catalogue order}.
Result<json::Value> registry_request(const Request& request);
// {"dataDir", "recordingsBytes", "sessions"}: the stored session data of "gt7.db"; zeros,
// never an error, when the database cannot be opened.
Result<json::Value> storage_info_request(const Request& request);

// The most of the log that diagnostic_log answers.
inline constexpr std::size_t kDiagnosticLogBytes = 2'097'152;
// The end of the log files of the data directory's "logs" as a JSON string: at most
// kDiagnosticLogBytes of "gt7.log.1" then "gt7.log" (log::read_log_tail: from a line start
// when bytes were cut), invalid UTF-8 shown as U+FFFD; "" without files.
Result<json::Value> diagnostic_log_request(const Request& request);

inline constexpr Method kAppInfoMethods[] = {
    {"diagnostic_log", diagnostic_log_request},
    {"games", games_request},
    {"registry", registry_request},
    {"storage_info", storage_info_request},
};

}  // namespace varnell_core::bridge
