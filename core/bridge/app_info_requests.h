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

// {"appVersion", "carCount", "carDatabaseVersion", "channelCount", "dataDir", "platform",
// "protocolSupport"}: the car count after the data directory's "cars.override.json" is
// loaded (a no-op once the process published one), so the tool counts as the app does.
Result<json::Value> app_info_request(const Request& request);

// Removes the user's data, under the training lock and then the data directory's lock for
// the whole reset: the training files (a failure other than a missing file stops the reset
// with the operating system's text), the settings, every game's dashboard with its copies
// and temporaries, "gt7.db" with its journal files (marked replaced for a connection kept
// across requests), "recordings", every game's learned tracks and versions. Links are
// removed, never followed. Kept: "logs", "track-packs", "models", "backups", the session
// writer's journal files, "cars.override.json", "discord.json" and "varnell.lock". Null, or
// kPoisonedLock with nothing removed when the training lock is marked failed.
Result<json::Value> reset_app_data_request(const Request& request);

// The most of the log that diagnostic_log answers.
inline constexpr std::size_t kDiagnosticLogBytes = 2'097'152;
// The end of the log files of the data directory's "logs" as a JSON string: at most
// kDiagnosticLogBytes of "gt7.log.1" then "gt7.log" (log::read_log_tail: from a line start
// when bytes were cut), invalid UTF-8 shown as U+FFFD; "" without files.
Result<json::Value> diagnostic_log_request(const Request& request);

inline constexpr Method kAppInfoMethods[] = {
    {"app_info", app_info_request},
    {"diagnostic_log", diagnostic_log_request},
    {"reset_app_data", reset_app_data_request},
    {"games", games_request},
    {"registry", registry_request},
    {"storage_info", storage_info_request},
};

}  // namespace varnell_core::bridge
