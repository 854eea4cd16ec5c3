/*
 * Shows how corners were driven over time for one game, car and track. It selects the matching
 * live sessions, picks one fast lap with a complete analysis from each, and takes one of those
 * laps as the reference. The reference fixes the list of corners, and the other sessions' laps are
 * measured against that same list, which makes them comparable. Sessions that cannot be measured
 * stay in the result with unmeasured corners. A separate step turns the finished result into JSON
 * without touching the database.
 */
#include "storage/corners/corner_progress.h"

#include <algorithm>
#include <string_view>

#include "analysis/lap_analysis_json.h"
#include "json/optional.h"
#include "storage/db/row_reader.h"
#include "util/words.h"

namespace varnell_core::storage::corners {

namespace {

// Both time bounds are inclusive, and a NULL bound switches its test off. Newest first matters
// because of the LIMIT: it is the oldest sessions that fall away. The id settles equal start
// times, so the order is repeatable.
constexpr std::string_view kSessionsSql =
    "SELECT s.id,s.started_ms,s.title FROM sessions s"
    " WHERE json_extract(s.context,'$.gameId')=?1 AND json_extract(s.context,'$.carKey')=?2"
    " AND json_extract(s.context,'$.trackKey')=?3"
    " AND s.source='live' AND s.driver IS NULL AND s.excluded_from_stats=0"
    " AND (?4 IS NULL OR s.started_ms>=?4) AND (?5 IS NULL OR s.started_ms<=?5)"
    " AND EXISTS(SELECT 1 FROM stored_laps l WHERE l.session_id=s.id)"
    " ORDER BY s.started_ms DESC,s.id DESC LIMIT ?6";

// Official laps with detailed data and a bounded analysis, fastest first.
constexpr std::string_view kLapsSql =
    "SELECT l.lap_id,l.lap,l.time_ms,l.analysis FROM stored_laps l"
    " WHERE l.session_id=?1 AND l.valid=1 AND l.time_ms>0"
    " AND COALESCE(json_extract(l.data,'$.estimated'),1)=0"
    " AND json_extract(l.data,'$.invalidReason') IS NULL"
    " AND l.analysis IS NOT NULL AND length(CAST(l.analysis AS BLOB))<=?2"
    " AND (l.trace IS NOT NULL OR l.samples IS NOT NULL)"
    " ORDER BY l.time_ms,l.rowid LIMIT ?3";

bool is_blank(std::string_view text) { return util::trim_white_space(text).empty(); }

// The flag truncated is only ever set here, never cleared, so the caller has to pass it in as
// false.
db::DbResult<std::vector<SessionCornerHistory>> select_sessions(db::Connection& db,
                                                                const progress::ProgressQuery& q,
                                                                bool& truncated) {
  VARNELL_ASSIGN_OR_RETURN(auto statement, db.prepare(kSessionsSql));
  // One row more than the maximum is requested, purely to learn whether more exist. If the maximum
  // were 50, a 51st row would set truncated and not be stored, while exactly 50 rows would leave
  // the flag alone.
  VARNELL_TRY(statement.bind_all(model::game_id_str(q.gameId), q.carKey, q.trackKey, q.fromMs,
                                 q.toMs, kMaxSessions + 1));
  std::vector<SessionCornerHistory> sessions;
  auto read = db::for_each_row(statement, [&](const db::Statement& row) -> db::DbStatus {
    if (static_cast<std::int64_t>(sessions.size()) == kMaxSessions) {
      truncated = true;
      return db::db_ok();
    }
    SessionCornerHistory session;
    VARNELL_TRY(db::read_columns(row, 0, session.sessionId, session.startedMs, session.title));
    sessions.push_back(std::move(session));
    return db::db_ok();
  });
  VARNELL_TRY(read);
  // The query gives the newest first; from here on the list runs from oldest to newest, which the
  // search for the reference relies on.
  std::reverse(sessions.begin(), sessions.end());
  return sessions;
}

// The fastest row whose analysis is complete; none when no row passes.
db::DbResult<std::optional<ProgressLap>> choose_lap(db::Connection& db,
                                                    const SessionCornerHistory& session) {
  // The statement treats a lap whose data lacks the estimated field as estimated and leaves it
  // out. Equal times are ordered by rowid, so the same lap is chosen each time.
  VARNELL_ASSIGN_OR_RETURN(auto statement, db.prepare(kLapsSql));
  // The size limit is in bytes, since the statement measures the analysis as a BLOB. No more than
  // kLapsPerSession laps are tried, and if none of them passes, the session has no lap.
  VARNELL_TRY(statement.bind_all(session.sessionId, kMaxAnalysisBytes, kLapsPerSession));
  for (;;) {
    VARNELL_ASSIGN_OR_RETURN(auto step, statement.step());
    if (!step) return std::optional<ProgressLap>();
    VARNELL_ASSIGN_OR_RETURN(auto lap_id, statement.text(0));
    VARNELL_ASSIGN_OR_RETURN(auto number, statement.integer(1));
    VARNELL_ASSIGN_OR_RETURN(auto time, statement.real(2));
    VARNELL_ASSIGN_OR_RETURN(auto text, statement.text(3));
    auto analysis = analysis::read_lap_analysis(text);
    // An unreadable or incomplete analysis is no error here: the next fastest lap gets its turn.
    // An SQL failure, in contrast, ends the whole call.
    if (!analysis || !analysis_is_complete(*analysis, time)) continue;
    ProgressLap lap;
    lap.sessionId = session.sessionId;
    lap.lapId = std::move(lap_id);
    lap.lap = number;
    lap.timeMs = time;
    lap.startedMs = session.startedMs;
    // Must stay ahead of the next line, which moves the analysis away.
    lap.lengthM = analysis->lengthM;
    lap.analysis = std::move(analysis).value();
    return std::optional<ProgressLap>(std::move(lap));
  }
}

// Serves both the reference and each session's source; a missing lap becomes null, not an empty
// object.
json::Value lap_value(const std::optional<ProgressLap>& lap) {
  if (!lap) return nullptr;
  json::Value out = json::Value::object();
  out["sessionId"] = lap->sessionId;
  out["lapId"] = lap->lapId;
  out["lap"] = lap->lap;
  out["timeMs"] = json::number(lap->timeMs);
  out["startedMs"] = lap->startedMs;
  out["lengthM"] = json::number(lap->lengthM);
  return out;
}

}  // namespace

db::DbResult<CornerProgress> compute_corner_progress(db::Connection& db,
                                                     const progress::ProgressQuery& query) {
  // Rejected before any SQL runs. Equal bounds are allowed and match sessions started in that very
  // millisecond.
  if (is_blank(query.carKey) || is_blank(query.trackKey) ||
      (query.fromMs && query.toMs && *query.fromMs > *query.toMs))
    return fail(db::DbError::invalid_query());

  CornerProgress out;
  VARNELL_ASSIGN_OR_RETURN(out.sessions, select_sessions(db, query, out.truncated));
  for (SessionCornerHistory& session : out.sessions) {
    VARNELL_ASSIGN_OR_RETURN(auto lap, choose_lap(db, session));
    session.source = std::move(lap);
  }

  // The newest lap that yields sections is the reference.
  std::vector<ReferenceSection> sections;
  // Walks backwards because the list is oldest first. The loop ends as soon as a reference is set,
  // so sections still holds that lap's sections afterwards.
  for (auto it = out.sessions.rbegin(); it != out.sessions.rend() && !out.reference; ++it) {
    if (!it->source) continue;
    sections = reference_sections(it->source->analysis);
    if (!sections.empty()) out.reference = it->source;
  }
  // Without a reference there is nothing to measure against, so the sessions go back with their
  // chosen laps but without corners.
  if (!out.reference) return out;

  const double reference_length = out.reference->lengthM;
  out.corners = reference_corners(sections, reference_length);
  // Compares the full number of sections, so exactly kMaxCorners of them does not set the flag.
  out.cornersTruncated = sections.size() > kMaxCorners;
  for (SessionCornerHistory& session : out.sessions) {
    // distanceCompatible is left alone here, which keeps "no lap to compare" apart from "compared
    // and does not fit".
    if (!session.source) {
      session.corners = unmeasured_corners(out.corners);
      continue;
    }
    // A lap whose length does not fit the reference is not measured, but its session still gets
    // the corner list. The reference lap's own session takes this same path.
    session.distanceCompatible = distance_compatible(session.source->lengthM, reference_length);
    session.corners = *session.distanceCompatible
                          ? measure_session_corners(session.source->analysis, out.corners, sections,
                                                    reference_length)
                          : unmeasured_corners(out.corners);
  }
  return out;
}

// Corners and sessions keep the order they have in the result, so sessions from
// compute_corner_progress are written oldest first.
json::Value corner_progress_value(const CornerProgress& progress) {
  json::Value corners = json::Value::array();
  for (const CornerSection& c : progress.corners) {
    json::Value v = json::Value::object();
    v["zone"] = c.zone;
    v["fraction"] = json::number(c.fraction);
    v["positionM"] = json::number(c.positionM);
    v["fromFraction"] = json::number(c.fromFraction);
    v["toFraction"] = json::number(c.toFraction);
    corners.push_back(std::move(v));
  }
  json::Value sessions = json::Value::array();
  for (const SessionCornerHistory& s : progress.sessions) {
    json::Value measured = json::Value::array();
    for (const CornerMeasurement& m : s.corners) {
      json::Value v = json::Value::object();
      v["zone"] = m.zone;
      v["sectionMs"] = json::optional_number(m.sectionMs);
      v["brakePointM"] = json::optional_number(m.brakePointM);
      v["minSpeedKmh"] = json::optional_number(m.minSpeedKmh);
      measured.push_back(std::move(v));
    }
    json::Value v = json::Value::object();
    v["sessionId"] = s.sessionId;
    v["startedMs"] = s.startedMs;
    v["title"] = s.title;
    v["source"] = lap_value(s.source);
    v["distanceCompatible"] = json::optional_value(s.distanceCompatible);
    v["corners"] = std::move(measured);
    sessions.push_back(std::move(v));
  }
  json::Value out = json::Value::object();
  out["reference"] = lap_value(progress.reference);
  out["corners"] = std::move(corners);
  out["sessions"] = std::move(sessions);
  out["truncated"] = progress.truncated;
  out["cornersTruncated"] = progress.cornersTruncated;
  return out;
}

}  // namespace varnell_core::storage::corners
