/*
 * Reads session rows into StoredSession values, turns those into JSON, and writes the row changes
 * of a session's life. A whole row is read one way: load_session or list_session_rows extends
 * kSessionSelect, next_session_row steps the statement, and map_session_row takes the columns by
 * position. Writes that store a recording's size take it from the file on disk at that moment.
 */
#include "storage/db/session_rows.h"

#include <system_error>
#include <utility>

#include "json/json.h"
#include "json/optional.h"
#include "storage/db/paths.h"
#include "storage/db/row_reader.h"
#include "util/clock.h"

namespace varnell_core::storage::db {

// map_session_row reads by position, so a column added or moved here needs the same change there
// and perhaps in kContextColumn. The MIN is NULL when no lap is valid, which leaves bestLapMs
// empty.
const std::string_view kSessionSelect =
    "SELECT s.id,s.started_ms,s.ended_ms,s.car_code,s.car_name,s.category,s.track_name,"
    "s.source,s.recording_path,"
    "(SELECT COUNT(*) FROM stored_laps l WHERE l.session_id=s.id),"
    "(SELECT MIN(time_ms) FROM stored_laps l WHERE l.session_id=s.id AND l.valid=1),"
    "s.driver,s.last_activity_ms,s.status,s.context,s.title,s.notes,s.favorite,"
    "s.excluded_from_stats,s.recording_bytes FROM sessions s";

namespace {

// Zero-based: id to status fill columns 0 to 13, the context is 14, and title to recording_bytes
// follow as 15 to 19.
constexpr int kContextColumn = 14;

// The error_code overload turns a missing or unreadable file into none instead of an exception.
std::optional<std::int64_t> measure(const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return std::nullopt;
  return static_cast<std::int64_t>(size);
}

}  // namespace

DbResult<StoredSession> map_session_row(const Statement& row) {
  StoredSession s;
  VARNELL_TRY(read_columns(row, 0, s.id, s.startedMs, s.endedMs, s.carCode, s.carName, s.category,
                           s.trackName, s.source, s.recordingPath, s.laps, s.bestLapMs, s.driver,
                           s.lastActivityMs, s.status));
  VARNELL_ASSIGN_OR_RETURN(s.context,
                           json_record(row, kContextColumn, context::deserialize_session_context));
  VARNELL_TRY(read_columns(row, kContextColumn + 1, s.title, s.notes, s.favorite,
                           s.excludedFromStats, s.recordingBytes));
  return s;
}

// Two layers keep the end of the rows (an empty optional) apart from a failed step or an
// unreadable row (an error).
DbResult<std::optional<StoredSession>> next_session_row(Statement& statement) {
  VARNELL_ASSIGN_OR_RETURN(auto row, statement.step());
  if (!row) return std::optional<StoredSession>();
  VARNELL_ASSIGN_OR_RETURN(auto session, map_session_row(statement));
  return std::optional<StoredSession>(std::move(session));
}

DbResult<std::optional<StoredSession>> load_session(Connection& db, std::string_view id) {
  VARNELL_ASSIGN_OR_RETURN(auto stmt, db.prepare(std::string(kSessionSelect) + " WHERE s.id=?1"));
  VARNELL_TRY(stmt.bind(1, id));
  return next_session_row(stmt);
}

DbResult<std::vector<StoredSession>> list_session_rows(Connection& db) {
  VARNELL_ASSIGN_OR_RETURN(
      auto stmt, db.prepare(std::string(kSessionSelect) + " ORDER BY s.started_ms DESC,s.id DESC"));
  std::vector<StoredSession> out;
  for (;;) {
    // An error returns from the whole function here, and the rows gathered so far are dropped.
    VARNELL_ASSIGN_OR_RETURN(auto next, next_session_row(stmt));
    if (!next) return out;
    out.push_back(std::move(*next));
  }
}

// A missing row and a NULL path look the same to the caller: both give none.
DbResult<std::optional<std::string>> recording_path_of(Connection& db, std::string_view id) {
  VARNELL_ASSIGN_OR_RETURN(auto stmt,
                           db.prepare("SELECT recording_path FROM sessions WHERE id=?1"));
  VARNELL_TRY(stmt.bind(1, id));
  VARNELL_ASSIGN_OR_RETURN(auto row, stmt.step());
  if (!row) return std::optional<std::string>();
  return stmt.optional_text(0);
}

DbResult<std::optional<std::int64_t>> recording_file_size(Connection& db, std::string_view id) {
  VARNELL_ASSIGN_OR_RETURN(auto path, recording_path_of(db, id));
  if (!path) return std::optional<std::int64_t>();
  return measure(path_from_text(*path));
}

json::Value session_metadata_value(const StoredSession& s) {
  // The context's own writer gives its eight members; they sit flat beside the row's.
  json::Value out = context::session_context_value(s.context);
  out["id"] = s.id;
  out["startedMs"] = s.startedMs;
  out["endedMs"] = json::optional_value(s.endedMs);
  out["lastActivityMs"] = json::optional_value(s.lastActivityMs);
  out["status"] = s.status;
  out["carCode"] = s.carCode;
  out["carName"] = s.carName;
  out["category"] = json::optional_value(s.category);
  out["trackName"] = s.trackName;
  out["source"] = s.source;
  out["laps"] = s.laps;
  out["bestLapMs"] = s.bestLapMs ? json::number(*s.bestLapMs) : json::Value(nullptr);
  out["recordingPath"] = json::optional_value(s.recordingPath);
  out["recordingBytes"] = json::optional_value(s.recordingBytes);
  out["driver"] = json::optional_value(s.driver);
  out["title"] = s.title;
  out["notes"] = s.notes;
  out["favorite"] = s.favorite;
  out["excludedFromStats"] = s.excludedFromStats;
  return out;
}

DbStatus start_session(Connection& db, std::string_view id, std::int32_t car_code,
                       std::string_view car_name, std::optional<std::string_view> category,
                       std::string_view track_name, std::string_view source) {
  // On a known id only the four columns named after DO UPDATE SET change. A row that
  // ensure_live_session inserted earlier thus gets its car and track here and keeps its first
  // start time. COALESCE keeps the stored category when the new one is NULL.
  if (auto s = db.execute(
          "INSERT INTO sessions (id, started_ms, car_code, car_name, category, track_name, "
          "source) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(id) DO UPDATE SET "
          "car_code=excluded.car_code, car_name=excluded.car_name, "
          "category=COALESCE(excluded.category, category), track_name=excluded.track_name",
          id, util::now_unix_ms(), car_code, car_name, category, track_name, source);
      !s)
    return s;
  const auto legacy = context::legacy_context(car_code, car_name, category, track_name);
  // The test for '{}' protects a context that was captured or edited before this call.
  return db.execute("UPDATE sessions SET context=?2 WHERE id=?1 AND context='{}'", id,
                    context::serialize_session_context(legacy));
}

DbResult<bool> ensure_live_session(Connection& db, std::string_view id) {
  VARNELL_TRY(db.execute(
      "INSERT INTO sessions(id,started_ms,last_activity_ms,source) VALUES (?1,?2,?2,'live') "
      "ON CONFLICT(id) DO NOTHING",
      id, util::now_unix_ms()));
  // DO NOTHING on an existing id counts as 0 changed rows, a real insert as 1. The count must be
  // read before another write on this connection replaces it.
  return db.changes() > 0;
}

DbStatus set_session_track_name(Connection& db, std::string_view id, std::string_view track_name) {
  return db.execute("UPDATE sessions SET track_name=?2 WHERE id=?1", id, track_name);
}

DbStatus capture_session_context(Connection& db, std::string_view id,
                                 const context::SessionContext& context) {
  // Both assignments see the row as it was before the update. On an empty '{}' context
  // json_extract gives NULL, the comparison is not true, and the ELSE branch stores the new
  // context.
  return db.execute(
      "UPDATE sessions SET captured_context=?2,context=CASE WHEN "
      "json_extract(context,'$.contextOrigin')='manual' THEN context ELSE ?2 END WHERE id=?1",
      id, context::serialize_session_context(context));
}

DbStatus set_session_recording(Connection& db, std::string_view id,
                               const std::filesystem::path& recording) {
  // A file that cannot be measured stores NULL as the size, so the size of an earlier recording
  // does not stay beside the new path.
  return db.execute("UPDATE sessions SET recording_path=?2, recording_bytes=?3 WHERE id=?1", id,
                    path_text(recording), measure(recording));
}

DbStatus set_recording_bytes(Connection& db, std::string_view id) {
  VARNELL_ASSIGN_OR_RETURN(auto size, recording_file_size(db, id));
  if (!size) return db_ok();
  return db.execute("UPDATE sessions SET recording_bytes=?2 WHERE id=?1", id, *size);
}

DbStatus close_session(Connection& db, std::string_view id) {
  VARNELL_ASSIGN_OR_RETURN(auto size, recording_file_size(db, id));
  // One parameter, ?2, gives the end and the last activity the same instant. Without a measured
  // size ?3 is NULL and COALESCE keeps the stored one.
  return db.execute(
      "UPDATE sessions SET ended_ms=?2, last_activity_ms=?2, status='closed', "
      "recording_bytes=COALESCE(?3, recording_bytes) WHERE id=?1",
      id, util::now_unix_ms(), size);
}

DbResult<std::int64_t> mark_interrupted_sessions(Connection& db) {
  // A session started at 1000 and last active at 5000 ends at 5000; with no recorded activity it
  // ends at 1000. Imported and closed sessions do not match the condition.
  VARNELL_TRY(
      db.execute("UPDATE sessions SET status='interrupted', "
                 "ended_ms=COALESCE(last_activity_ms,started_ms) "
                 "WHERE source='live' AND status='open'"));
  return db.changes();
}

}  // namespace varnell_core::storage::db
