/*
 * Builds per-session lap statistics for one game, car and track from a single joined query with
 * one row per lap. The rows arrive sorted by session, so the callback opens a new entry when the
 * id changes and closes the previous one with finish. The vector of eligible times is shared
 * between the callback and finish and holds one session at a time. session_progress_value then
 * renders the entries as JSON.
 */
#include "storage/progress/session_progress.h"

#include <cmath>
#include <string_view>

#include "json/optional.h"
#include "util/pace.h"

namespace varnell_core::storage::progress {

namespace {

// The context is compared with the expressions of the `sessions_context` index, so the
// index serves the filter.
constexpr std::string_view kProgressSql =
    "SELECT s.id, s.started_ms, s.title, l.time_ms, l.valid,"
    " COALESCE(json_extract(l.data,'$.estimated'),1), json_extract(l.data,'$.invalidReason')"
    " FROM sessions s JOIN stored_laps l ON l.session_id=s.id"
    " WHERE json_extract(s.context,'$.gameId')=?1 AND json_extract(s.context,'$.carKey')=?2"
    " AND json_extract(s.context,'$.trackKey')=?3"
    " AND s.source='live' AND s.driver IS NULL AND s.excluded_from_stats=0"
    " AND (?4 IS NULL OR s.started_ms>=?4) AND (?5 IS NULL OR s.started_ms<=?5)"
    " ORDER BY s.started_ms, s.id, l.rowid";

// Call once per session, after its last row: `eligible` must hold that session's times only. With
// 8 laps of which 2 are invalid, validPercent is 6 × 100 / 8 = 75.
void finish(SessionProgress& p, const std::vector<double>& eligible) {
  p.eligibleLaps = static_cast<std::uint32_t>(eligible.size());
  const util::PaceFigures pace = util::pace_figures(eligible);
  p.bestLapMs = pace.best;
  p.averageMs = pace.average;
  p.consistencyMs = pace.consistency;
  if (p.totalLaps > 0)
    p.validPercent =
        static_cast<double>(p.totalLaps - p.invalidLaps) * 100.0 / static_cast<double>(p.totalLaps);
}

}  // namespace

db::DbResult<std::vector<SessionProgress>> query_session_progress(db::Connection& db,
                                                                  const ProgressQuery& query) {
  if (query.carKey.empty() || query.trackKey.empty()) return fail(db::DbError::invalid_query());
  VARNELL_ASSIGN_OR_RETURN(auto statement, db.prepare(kProgressSql));
  VARNELL_TRY(statement.bind_all(model::game_id_str(query.gameId), query.carKey, query.trackKey,
                                 query.fromMs, query.toMs));

  std::vector<SessionProgress> sessions;
  std::vector<double> eligible;
  auto read = db::for_each_row(statement, [&](const db::Statement& row) -> db::DbStatus {
    VARNELL_ASSIGN_OR_RETURN(auto id, row.text(0));
    // Comparing with the last entry alone is enough because the query sorts by start and id, which
    // keeps a session's laps adjacent. In another order one session could appear twice.
    if (sessions.empty() || sessions.back().sessionId != id) {
      // The previous session must be finished before the clear below, while its times are still in
      // the vector.
      if (!sessions.empty()) finish(sessions.back(), eligible);
      eligible.clear();
      SessionProgress p;
      p.sessionId = std::move(id);
      VARNELL_ASSIGN_OR_RETURN(p.startedMs, row.integer(1));
      VARNELL_ASSIGN_OR_RETURN(p.title, row.text(2));
      sessions.push_back(std::move(p));
    }
    VARNELL_ASSIGN_OR_RETURN(auto time, row.real(3));
    VARNELL_ASSIGN_OR_RETURN(auto valid, row.flag(4));
    VARNELL_ASSIGN_OR_RETURN(auto estimated, row.flag(5));
    const bool has_reason = !row.is_null(6);

    SessionProgress& p = sessions.back();
    // The counters overlap: a lap both invalid and estimated raises both, and a valid, measured
    // lap with an invalid reason raises neither yet is not eligible. The three counts therefore
    // need not add up to the total.
    ++p.totalLaps;
    if (!valid) ++p.invalidLaps;
    if (estimated) ++p.estimatedLaps;
    if (valid && !estimated && !has_reason && std::isfinite(time) && time > 0)
      eligible.push_back(time);
    return db::db_ok();
  });
  VARNELL_TRY(read);
  // No id change follows the last session, so it is closed here; with no rows there is nothing to
  // close.
  if (!sessions.empty()) finish(sessions.back(), eligible);
  return sessions;
}

json::Value session_progress_value(const std::vector<SessionProgress>& sessions) {
  json::Value list = json::Value::array();
  for (const SessionProgress& p : sessions) {
    json::Value v = json::Value::object();
    v["sessionId"] = p.sessionId;
    v["startedMs"] = p.startedMs;
    v["title"] = p.title;
    v["totalLaps"] = p.totalLaps;
    v["eligibleLaps"] = p.eligibleLaps;
    v["estimatedLaps"] = p.estimatedLaps;
    v["invalidLaps"] = p.invalidLaps;
    v["bestLapMs"] = json::optional_number(p.bestLapMs);
    v["averageMs"] = json::optional_number(p.averageMs);
    v["consistencyMs"] = json::optional_number(p.consistencyMs);
    v["validPercent"] = json::optional_number(p.validPercent);
    list.push_back(std::move(v));
  }
  json::Value out = json::Value::object();
  out["sessions"] = std::move(list);
  return out;
}

}  // namespace varnell_core::storage::progress
