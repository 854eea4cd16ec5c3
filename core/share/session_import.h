#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "share/session_file.h"
#include "storage/db/sqlite.h"
#include "storage/import/import_shared_session.h"

// Reading a shared-session file into the session database as one closed imported session.
// Everything is checked and prepared in memory first; the one store at the end is a
// single transaction, so a refused or failed import changes nothing. Any thread, on the
// caller's own connection.
namespace varnell_core::share {

inline constexpr std::string_view kNotASessionFile = "not a Varnell session file";
inline constexpr std::string_view kNewerVersion =
    "this session file is from a newer version of the app: update it to open the file";
inline constexpr std::string_view kNoLaps = "the session file has no laps";
inline constexpr std::string_view kNoReadableLaps = "the session file has no readable laps";

// Longest lap a file may carry (ms); longer, non-positive and non-finite times are dropped.
inline constexpr double kMaxImportedLapMs = 3'600'000;

// The answer of an import.
struct ImportSummary {
  std::string sessionId;
  std::string driver;
  std::int64_t laps = 0;  // laps handed to the store
  std::string trackName;
};

// What the checks and the lap preparation make of a file before anything is stored.
struct PreparedImport {
  storage::db::StoredSession session;  // id empty; the store's own fields unset
  std::string driver;                  // sanitised, "?" when empty
  std::string origin;                  // sanitised file session id + ":" + driver
  std::vector<storage::import::ImportedLap> laps;
};

// Steps 1 to 11 of the import, in memory: parse (kNotASessionFile), version 0-2 as a JSON
// integer token (kNewerVersion), typed reading (kDamagedFile), 1 to 1000 laps (kNoLaps),
// lap preparation (plausible times only; samples and trace kept only when they decode;
// the analysis recomputed from the trace; kTooLargeFile once the traces' headers count more
// than analysis::kRequestTraceValueBudget values), at least one lap left (kNoReadableLaps), the
// times clamped into [0, now_ms] (the end into [start, now_ms]), the context as read when
// it names a game, else the legacy context of the file's plain fields.
Result<PreparedImport> prepare_session_import(std::string_view text, std::int64_t now_ms);

// prepare_session_import at the current time, then the store; a storage failure answers
// the store's text.
Result<ImportSummary> import_session_file(storage::db::Connection& db, std::string_view text);

}  // namespace varnell_core::share
