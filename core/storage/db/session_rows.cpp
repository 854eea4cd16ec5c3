#include "storage/db/session_rows.h"

#include <system_error>
#include <utility>

#include "json/json.h"
#include "json/optional.h"
#include "storage/db/paths.h"
#include "util/clock.h"

namespace varnell_core::storage::db {

const std::string_view kSessionSelect =
    "SELECT s.id,s.started_ms,s.ended_ms,s.car_code,s.car_name,s.category,s.track_name,"
    "s.source,s.recording_path,"
    "(SELECT COUNT(*) FROM stored_laps l WHERE l.session_id=s.id),"
    "(SELECT MIN(time_ms) FROM stored_laps l WHERE l.session_id=s.id AND l.valid=1),"
    "s.driver,s.last_activity_ms,s.status,s.context,s.title,s.notes,s.favorite,"
    "s.excluded_from_stats,s.recording_bytes FROM sessions s";

namespace {

constexpr int kContextColumn = 14;

// Reads one column into `field`, leaving the first failure in `error`.
template <class T, class Read>
void read_into(T& field, std::optional<DbError>& error, Read&& read) {
  if (error) return;
  auto v = read();
  if (v)
    field = std::move(*v);
  else
    error = std::move(v).error();
}

std::optional<std::int64_t> measure(const std::filesystem::path& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec) return std::nullopt;
  return static_cast<std::int64_t>(size);
}

}  // namespace

DbResult<StoredSession> map_session_row(const Statement& row) {
  StoredSession s;
  std::optional<DbError> error;
  read_into(s.id, error, [&] { return row.text(0); });
  read_into(s.startedMs, error, [&] { return row.integer(1); });
  read_into(s.endedMs, error, [&] { return row.optional_integer(2); });
  read_into(s.carCode, error, [&] { return row.int32(3); });
  read_into(s.carName, error, [&] { return row.text(4); });
  read_into(s.category, error, [&] { return row.optional_text(5); });
  read_into(s.trackName, error, [&] { return row.text(6); });
  read_into(s.source, error, [&] { return row.text(7); });
  read_into(s.recordingPath, error, [&] { return row.optional_text(8); });
  read_into(s.laps, error, [&] { return row.integer(9); });
  read_into(s.bestLapMs, error, [&] { return row.optional_real(10); });
  read_into(s.driver, error, [&] { return row.optional_text(11); });
  read_into(s.lastActivityMs, error, [&] { return row.optional_integer(12); });
  read_into(s.status, error, [&] { return row.text(13); });
  read_into(s.context, error, [&]() -> DbResult<context::SessionContext> {
    VARNELL_ASSIGN_OR_RETURN(auto text, row.text(kContextColumn));
    auto parsed = context::deserialize_session_context(text);
    if (!parsed)
      return fail(
          DbError::conversion(kContextColumn, "Text", json::json_error_text(parsed.error())));
    return std::move(*parsed);
  });
  read_into(s.title, error, [&] { return row.text(15); });
  read_into(s.notes, error, [&] { return row.text(16); });
  read_into(s.favorite, error, [&] { return row.flag(17); });
  read_into(s.excludedFromStats, error, [&] { return row.flag(18); });
  read_into(s.recordingBytes, error, [&] { return row.optional_integer(19); });
  if (error) return fail(std::move(*error));
  return s;
}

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
    VARNELL_ASSIGN_OR_RETURN(auto next, next_session_row(stmt));
    if (!next) return out;
    out.push_back(std::move(*next));
  }
}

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
  if (auto s = db.execute(
          "INSERT INTO sessions (id, started_ms, car_code, car_name, category, track_name, "
          "source) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) ON CONFLICT(id) DO UPDATE SET "
          "car_code=excluded.car_code, car_name=excluded.car_name, "
          "category=COALESCE(excluded.category, category), track_name=excluded.track_name",
          id, util::now_unix_ms(), car_code, car_name, category, track_name, source);
      !s)
    return s;
  const auto legacy = context::legacy_context(car_code, car_name, category, track_name);
  return db.execute("UPDATE sessions SET context=?2 WHERE id=?1 AND context='{}'", id,
                    context::serialize_session_context(legacy));
}

DbResult<bool> ensure_live_session(Connection& db, std::string_view id) {
  VARNELL_TRY(db.execute(
      "INSERT INTO sessions(id,started_ms,last_activity_ms,source) VALUES (?1,?2,?2,'live') "
      "ON CONFLICT(id) DO NOTHING",
      id, util::now_unix_ms()));
  return db.changes() > 0;
}

DbStatus set_session_track_name(Connection& db, std::string_view id, std::string_view track_name) {
  return db.execute("UPDATE sessions SET track_name=?2 WHERE id=?1", id, track_name);
}

DbStatus capture_session_context(Connection& db, std::string_view id,
                                 const context::SessionContext& context) {
  return db.execute(
      "UPDATE sessions SET captured_context=?2,context=CASE WHEN "
      "json_extract(context,'$.contextOrigin')='manual' THEN context ELSE ?2 END WHERE id=?1",
      id, context::serialize_session_context(context));
}

DbStatus set_session_recording(Connection& db, std::string_view id,
                               const std::filesystem::path& recording) {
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
  return db.execute(
      "UPDATE sessions SET ended_ms=?2, last_activity_ms=?2, status='closed', "
      "recording_bytes=COALESCE(?3, recording_bytes) WHERE id=?1",
      id, util::now_unix_ms(), size);
}

DbResult<std::int64_t> mark_interrupted_sessions(Connection& db) {
  VARNELL_TRY(
      db.execute("UPDATE sessions SET status='interrupted', "
                 "ended_ms=COALESCE(last_activity_ms,started_ms) "
                 "WHERE source='live' AND status='open'"));
  return db.changes();
}

}  // namespace varnell_core::storage::db
