#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/session_context.h"
#include "json/json_fwd.h"
#include "storage/db/sqlite.h"

// Session rows: the `sessions` row of one stored session, the one SELECT that reads it,
// its JSON form, and the small writes through which the session writer creates, updates
// and closes rows. Every write is a single statement outside any explicit transaction
// (start_session is two); an UPDATE of an id without a row changes nothing and succeeds.
// Times are Unix ms from the system clock.
namespace varnell_core::storage::db {

// status values.
inline constexpr std::string_view kStatusOpen = "open";
inline constexpr std::string_view kStatusClosed = "closed";
inline constexpr std::string_view kStatusInterrupted = "interrupted";
// source values.
inline constexpr std::string_view kSourceLive = "live";
inline constexpr std::string_view kSourceImported = "imported";

// The columns every copy of a session row carries: the stored session, a backup's session
// and a shared session file's header.
struct SessionRow {
  std::string id;
  std::int64_t startedMs = 0;
  std::optional<std::int64_t> endedMs;
  std::int32_t carCode = 0;
  std::string carName;
  std::optional<std::string> category;
  std::string trackName;
};

// One session as every reader sees it. An own session has source "live" and no driver.
struct StoredSession : SessionRow {
  std::string source;
  std::optional<std::string> recordingPath;
  std::int64_t laps = 0;              // stored laps of the session
  std::optional<double> bestLapMs;    // best valid lap time; none without a valid lap
  std::optional<std::string> driver;  // imported sessions only
  std::optional<std::int64_t> lastActivityMs;
  std::string status;               // kStatus*
  context::SessionContext context;  // the context in force
  std::string title;
  std::string notes;
  bool favorite = false;
  bool excludedFromStats = false;
  std::optional<std::int64_t> recordingBytes;
};

// The session SELECT: twenty columns in StoredSession's order, "FROM sessions s". Callers
// append their own conditions, order and limit.
extern const std::string_view kSessionSelect;

// Reads the current row of a kSessionSelect statement. A context that is not a valid
// SessionContext fails with the conversion error of column 14.
DbResult<StoredSession> map_session_row(const Statement& row);
// Steps once: the next session, none at the end, or the first failure.
DbResult<std::optional<StoredSession>> next_session_row(Statement& statement);

// None when no row has that id.
DbResult<std::optional<StoredSession>> load_session(Connection& db, std::string_view id);
// Newest first, equal start times by id descending; one unreadable row fails the list.
DbResult<std::vector<StoredSession>> list_session_rows(Connection& db);
// The session's recording path; none without a row or a path.
DbResult<std::optional<std::string>> recording_path_of(Connection& db, std::string_view id);
// The current size of the session's recording file; none without a row, a path or a
// readable file.
DbResult<std::optional<std::int64_t>> recording_file_size(Connection& db, std::string_view id);

// The JSON object of a session row (keys in byte order), the context's eight fields flat
// beside the row's own; absent values and a non-finite best lap are null.
json::Value session_metadata_value(const StoredSession& session);

// Upserts the row (a known id keeps its start time, source and every other column, takes the
// new car code, car name and track name, and keeps its category when none is given), then
// sets the context derived from these columns where the row still has the empty context.
DbStatus start_session(Connection& db, std::string_view id, std::int32_t car_code,
                       std::string_view car_name, std::optional<std::string_view> category,
                       std::string_view track_name, std::string_view source);
// Inserts a minimal live row unless one exists; true when it created it.
DbResult<bool> ensure_live_session(Connection& db, std::string_view id);
DbStatus set_session_track_name(Connection& db, std::string_view id, std::string_view track_name);
// Stores the captured context, and as the context in force unless that one is manual.
DbStatus capture_session_context(Connection& db, std::string_view id,
                                 const context::SessionContext& context);
// set_session_recording (it takes a path) is in storage/db/paths.h.
// Refreshes the stored size when the recording file can be measured; else writes nothing.
DbStatus set_recording_bytes(Connection& db, std::string_view id);
// Ends the session now: end time and last activity now, status closed, the recording's
// size when it can be measured (else the stored size stays).
DbStatus close_session(Connection& db, std::string_view id);
// At the session writer's start: every live session still open becomes interrupted, ended
// at its last activity (or its start). Returns the number of sessions marked.
DbResult<std::int64_t> mark_interrupted_sessions(Connection& db);

}  // namespace varnell_core::storage::db
