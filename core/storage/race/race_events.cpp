/*
 * Persists the events and the latest observation of a race session and reads them back as a
 * history. Writing takes one immediate transaction: it first looks whether the session had already
 * ended, then inserts the events, then upserts the observation with that answer deciding ties.
 * Reading takes its own transaction for the count, the newest events and the observation, and
 * parses the stored JSON texts into records.
 */
#include "storage/race/race_events.h"

#include <algorithm>
#include <string>
#include <tuple>

#include "session/race/race_tracker.h"
#include "storage/db/row_reader.h"
#include "util/words.h"

namespace varnell_core::storage::race {

// The database layer these features are written against.
using namespace db;

namespace {

using session::records::RaceObservation;
using session::records::RaceUpdate;
using session::records::SessionEvent;
using session::records::SessionEventKind;

// Looks at the kind inside the stored JSON, so it sees events inserted earlier in the same
// transaction too.
constexpr std::string_view kEndedBefore =
    "SELECT EXISTS("
    " SELECT 1 FROM session_events"
    " WHERE session_id=?1 AND json_extract(data,'$.kind')='sessionEnded'"
    ")";

// Only a repeated session and event id is passed over silently; a foreign key violation, for
// example, still fails the statement.
constexpr std::string_view kInsertEvent =
    "INSERT INTO session_events(session_id,event_id,at_ms,data) VALUES (?1,?2,?3,?4)"
    " ON CONFLICT(session_id,event_id) DO NOTHING";

// Newer replaces; equally new replaces only in the update with the session's first end.
constexpr std::string_view kUpsertObservation =
    "INSERT INTO session_observations(session_id,data) VALUES (?1,?2)"
    " ON CONFLICT(session_id) DO UPDATE SET data=excluded.data"
    " WHERE CAST(json_extract(excluded.data,'$.observedAtMs') AS INTEGER) >"
    " CAST(json_extract(session_observations.data,'$.observedAtMs') AS INTEGER)"
    " OR ("
    " CAST(json_extract(excluded.data,'$.observedAtMs') AS INTEGER) ="
    " CAST(json_extract(session_observations.data,'$.observedAtMs') AS INTEGER)"
    " AND ?3=1 AND ?4=0"
    " )";

// Counts without the limit, so a history can report more events than it carries.
constexpr std::string_view kCountEvents = "SELECT COUNT(*) FROM session_events WHERE session_id=?1";

// The newest events by time (equal times: the later stored first), turned oldest first.
constexpr std::string_view kNewestEvents =
    "SELECT data FROM ("
    " SELECT data, at_ms, rowid AS event_order"
    " FROM session_events WHERE session_id=?1"
    " ORDER BY at_ms DESC, rowid DESC LIMIT ?2"
    " ) ORDER BY at_ms ASC, event_order ASC";

constexpr std::string_view kObservation =
    "SELECT data FROM session_observations WHERE session_id=?1";

constexpr std::uint32_t kMaxStoredPosition = 1000;

// Works on a copy, so the caller's observation stays as it was. An out-of-range position is
// dropped rather than clamped: 1000 is kept, while 0 and 1001 become unset.
RaceObservation cleaned(const RaceObservation& o) {
  RaceObservation c = o;
  c.standings = session::race::clean_race_standings(o.standings);
  if (c.position && (*c.position < 1 || *c.position > kMaxStoredPosition)) c.position.reset();
  c.provenance = std::string(session::records::kNormalizedTelemetry);
  c.isFinal = false;
  return c;
}

// True when a sessionEnded event is already stored. The answer depends on when it is called, see
// record_race_events.
DbResult<bool> ended_before(Connection& db, std::string_view session_id) {
  VARNELL_ASSIGN_OR_RETURN(auto stmt, db.prepare(kEndedBefore));
  VARNELL_TRY(stmt.bind_all(session_id));
  VARNELL_ASSIGN_OR_RETURN(auto row, stmt.step());
  if (!row) return DbResult<bool>(false);
  return stmt.flag(0);
}

DbResult<std::int64_t> count_events(Connection& db, std::string_view session_id) {
  VARNELL_ASSIGN_OR_RETURN(auto stmt, db.prepare(kCountEvents));
  VARNELL_TRY(stmt.bind_all(session_id));
  VARNELL_ASSIGN_OR_RETURN(auto row, stmt.step());
  if (!row) return DbResult<std::int64_t>(std::int64_t{0});
  return stmt.integer(0);
}

db::DbResult<std::string> text_column(const db::Statement& row) { return row.text(0); }

}  // namespace

DbStatus record_race_events(Connection& db, std::string_view session_id, const RaceUpdate& update) {
  VARNELL_ASSIGN_OR_RETURN(auto tx, Transaction::begin_immediate(db));
  const bool ends_now =
      std::any_of(update.events.begin(), update.events.end(),
                  [](const SessionEvent& e) { return e.kind == SessionEventKind::SessionEnded; });
  // Must run before the inserts below. Afterwards the update's own sessionEnded would be found,
  // the end would no longer count as the first, and an observation with an equal time could not
  // replace the stored one.
  VARNELL_ASSIGN_OR_RETURN(auto before, ended_before(db, session_id));

  VARNELL_ASSIGN_OR_RETURN(auto insert, db.prepare(kInsertEvent));
  for (const SessionEvent& e : update.events) {
    // An id of white space alone is refused as well. Returning here skips the commit, so events
    // inserted earlier in this loop are not kept either.
    if (util::trim_white_space(e.id).empty())
      return fail(DbError::refused("race event id is empty"));
    // The statement is prepared once and run per event; it has to be reset before new values can
    // be bound.
    insert.reset();
    VARNELL_TRY(insert.bind_all(session_id, e.id, e.atMs, session::records::session_event_json(e)));
    VARNELL_TRY(insert.run());
  }

  if (update.observation) {
    const std::string data = session::records::race_observation_json(cleaned(*update.observation));
    // With 5000 stored as observedAtMs, 5001 replaces it and 4999 does not. Another 5000 replaces
    // it only when ends_now is 1 and before is 0; otherwise the upsert leaves the row and is still
    // no error.
    VARNELL_TRY(db.execute(kUpsertObservation, session_id, data, std::int64_t{ends_now},
                           std::int64_t{before}));
  }
  return tx.commit();
}

DbResult<RaceHistory> read_race_history(db::Connection& db, std::string_view session_id,
                                        std::uint32_t limit) {
  const std::int64_t effective = std::clamp<std::uint32_t>(limit, 1, kMaxRaceHistoryEvents);
  // One snapshot, so that the count and the events agree with each other.
  VARNELL_ASSIGN_OR_RETURN(const auto tx, Transaction::begin(db));
  VARNELL_ASSIGN_OR_RETURN(const auto count, count_events(db, session_id));

  VARNELL_ASSIGN_OR_RETURN(
      auto texts, collect_rows(db, kNewestEvents, std::tuple(session_id, effective), text_column));
  RaceHistory history;
  history.events.reserve(texts.size());
  for (const std::string& text : texts) {
    VARNELL_ASSIGN_OR_RETURN(auto event, next_stored_event(text));
    history.events.push_back(std::move(event));
  }

  // The upsert's conflict target is session_id, so there is at most one row. No row is a normal
  // state and leaves the observation unset, whereas a text that does not parse fails the read.
  VARNELL_ASSIGN_OR_RETURN(auto observation,
                           collect_rows(db, kObservation, std::tuple(session_id), text_column));
  if (!observation.empty()) {
    VARNELL_ASSIGN_OR_RETURN(history.observation,
                             refuse_on_error(json::with_text_error(
                                 session::records::parse_race_observation(observation.front()))));
  }
  // Checked before the cast to unsigned, which would turn -1 into 18446744073709551615.
  if (count < 0) return fail(DbError::refused("negative event count"));
  history.total_events = static_cast<std::uint64_t>(count);
  return history;
}

}  // namespace varnell_core::storage::race
