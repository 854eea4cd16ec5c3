#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "storage/db/sqlite.h"

// Writing a stored session as a shared-session file text. Each call reads on the caller's
// own connection and writes nothing. Any thread.
namespace varnell_core::share {

inline constexpr std::string_view kSessionNotFound = "session not found";
inline constexpr std::string_view kSessionHasNoLaps = "this session has no laps";
inline constexpr std::string_view kOnlyCompletedOwnSessions =
    "only completed own sessions can be uploaded";
// A session whose file the import would refuse: more laps than a file may carry, or a
// text above the import's size limit.
inline constexpr std::string_view kSessionTooLargeToShare = "this session is too large to share";

// The file of one session: its stored driver name when it has one (an imported session),
// else `driver` sanitised; every stored lap in stored order with its summary unchanged and
// its blobs in base64; the export time (Unix ms). Fails with the storage error's text,
// kSessionNotFound (the empty id too), kSessionHasNoLaps or kSessionTooLargeToShare.
Result<std::string> export_session_file(storage::db::Connection& db, std::string_view session_id,
                                        std::string_view driver);

// The same for a completed own session only (source "live", no driver, status "closed",
// an end time); any other is kOnlyCompletedOwnSessions.
Result<std::string> export_session_for_upload(storage::db::Connection& db,
                                              std::string_view session_id, std::string_view driver);

}  // namespace varnell_core::share
