/*
 * Decides whether a backup database is acceptable and stops at the first problem. The checks go
 * from the file as a whole to its contents: version, structure, required tables, integrity and
 * foreign keys, then the JSON payloads, which are parsed and, for laps and events, compared with
 * the key columns of their row. Lap sizes are measured before lap payloads are read, because the
 * payload check loads those texts whole. The payload checks for contexts, laps, events and
 * observations share one row walker; setups are checked last by their own reader.
 */
#include "backup/database/backup_validation.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "analysis/lap_analysis_json.h"
#include "backup/database/backup_database.h"
#include "backup/database/backup_setups.h"
#include "context/session_context.h"
#include "json/json.h"
#include "session/records/lap_summary.h"
#include "session/records/race_records.h"
#include "storage/db/row_reader.h"
#include "storage/db/session_database.h"
#include "util/words.h"

namespace varnell_core::backup::database {

namespace {

// The context columns of `sessions`; only these two names reach the statement.
enum class ContextColumn { Context, CapturedContext };

const char* column_name(ContextColumn column) {
  return column == ContextColumn::Context ? "context" : "captured_context";
}

// Steps the rows of `sql` through `map` (the row's columns) and `check` (a text for a row
// whose values fail); an SQL failure gives its own text.
template <class Map, class Check>
storage::db::DbStatus check_rows(storage::db::Connection& db, std::string_view sql, Map&& map,
                                 Check&& check) {
  VARNELL_ASSIGN_OR_RETURN(auto stmt, db.prepare(sql));
  // Holds the error of a failed check while the callback returns a placeholder to stop the walk.
  // An error from `map` is not stored here and comes back through `read` unchanged.
  std::optional<storage::db::DbError> failure;
  auto read = storage::db::for_each_row(
      stmt, [&](const storage::db::Statement& row) -> storage::db::DbStatus {
        VARNELL_ASSIGN_OR_RETURN(auto columns, map(row));
        storage::db::DbStatus checked = check(columns);
        if (checked) return storage::db::db_ok();
        failure = std::move(checked).error();
        return fail(storage::db::DbError::invalid_query());
      });
  // Must be tested before `read`: after a failed check both are set, and `read` carries only the
  // placeholder.
  if (failure) return fail(std::move(*failure));
  if (!read) return fail(std::move(read).error());
  return Unit{};
}

storage::db::DbStatus check_session_context_column(storage::db::Connection& db,
                                                   ContextColumn column) {
  const std::string name = column_name(column);
  // The column name is spliced in because SQL parameters can stand for values but not for names.
  // Sessions whose column is NULL are not visited and so pass.
  return check_rows(
      db, "SELECT " + name + " FROM sessions WHERE " + name + " IS NOT NULL",
      storage::db::first_text_column, [&](const std::string& text) -> storage::db::DbStatus {
        auto context = context::deserialize_session_context(text);
        if (!context)
          return fail(storage::db::DbError::refused(
              "invalid sessions." + name +
              " payload in backup database: " + json::json_error_text(context.error())));
        return Unit{};
      });
}

// A stored lap's key columns and payload, then its analysis (column 5).
struct LapPayloads {
  BackupLapRow row;
  std::optional<std::string> analysis;
};

// The positions follow the SELECT in check_backup_laps, where the analysis comes after the five
// columns of the lap row. Adding or moving a column there means changing the index here.
storage::db::DbResult<LapPayloads> read_lap_payloads(const storage::db::Statement& row) {
  LapPayloads lap;
  VARNELL_ASSIGN_OR_RETURN(lap.row, read_backup_lap_row(row));
  VARNELL_ASSIGN_OR_RETURN(lap.analysis, row.optional_text(5));
  return lap;
}

storage::db::DbStatus check_lap_row(const LapPayloads& lap) {
  const BackupLapRow& row = lap.row;
  auto summary = session::records::deserialize_lap_summary(row.data);
  if (!summary)
    return fail(
        storage::db::DbError::refused("invalid stored_laps.data payload in backup database: " +
                                      json::json_error_text(summary.error())));
  // NaN never equals, so a NaN time never names its row.
  if (summary->lapId != row.lap_id || summary->number != row.lap ||
      !(summary->timeMs == row.time_ms) || summary->valid != row.valid)
    return fail(storage::db::DbError::refused(
        "stored lap payload identity does not match its database key: " + row.lap_id));
  // An analysis is optional: NULL passes, while a text that is present has to parse and match.
  if (!lap.analysis) return Unit{};
  auto analysis = analysis::read_lap_analysis(*lap.analysis);
  if (!analysis)
    return fail(
        storage::db::DbError::refused("invalid stored_laps.analysis payload in backup database: " +
                                      json::json_error_text(analysis.error())));
  // Unlike the summary, an analysis may leave its lapId empty. The other fields must match even
  // then: with an empty id and lap 4 it can belong to row lap 4 but is refused on row lap 5. As
  // above, the negated equality also refuses a NaN time.
  if ((!analysis->lapId.empty() && analysis->lapId != row.lap_id) || analysis->lap != row.lap ||
      !(analysis->timeMs == row.time_ms) || analysis->valid != row.valid)
    return fail(storage::db::DbError::refused(
        "stored lap analysis identity does not match its database key: " + row.lap_id));
  return Unit{};
}

storage::db::DbStatus check_event_row(const BackupEventRow& row) {
  auto event = session::records::parse_session_event(row.data);
  if (!event)
    return fail(
        storage::db::DbError::refused("invalid session_events.data payload in backup database: " +
                                      json::json_error_text(event.error())));
  // The blank test is separate because a payload id of " " would equal a row id of " " and pass
  // the comparison alone.
  if (util::trim_white_space(event->id).empty() || event->id != row.event_id ||
      event->atMs != row.at_ms)
    return fail(storage::db::DbError::refused(
        "session event payload identity does not match its database key: " + row.event_id));
  return Unit{};
}

// An absent time passes. A present one must be finite and not negative, so 0 passes while -1, NaN
// and infinity fail.
bool present_time_ok(const std::optional<double>& value) {
  return !value || (std::isfinite(*value) && *value >= 0);  // -0.0 >= 0 holds
}

// Accepts an observation only when it carries the normalized telemetry provenance, is not marked
// final and keeps its numbers in range. One bad standing rejects the whole observation.
bool normalized_observation(const session::records::RaceObservation& observation) {
  if (observation.provenance != session::records::kNormalizedTelemetry) return false;
  if (observation.isFinal) return false;
  // A missing position is accepted; a present one must lie in 1 to 1000, both ends included.
  if (observation.position && (*observation.position < 1 || *observation.position > 1000))
    return false;
  for (const auto& standing : observation.standings) {
    if (standing.position > 1000) return false;
    if (!present_time_ok(standing.lastLapMs) || !present_time_ok(standing.bestLapMs) ||
        !present_time_ok(standing.gapMs) || !present_time_ok(standing.intervalMs))
      return false;
  }
  return true;
}

// (session id, data).
storage::db::DbStatus check_observation_row(const std::pair<std::string, std::string>& row) {
  const auto& [session_id, data] = row;
  auto observation = session::records::parse_race_observation(data);
  if (!observation)
    return fail(storage::db::DbError::refused(
        "invalid session_observations.data payload in backup database: " +
        json::json_error_text(observation.error())));
  if (!normalized_observation(*observation))
    return fail(storage::db::DbError::refused(
        "race observation is not normalized telemetry for session " + session_id));
  return Unit{};
}

// Runs `check` only when the table exists.
template <class Check>
storage::db::DbStatus check_optional_table(storage::db::Connection& db, const char* table,
                                           Check&& check) {
  // A missing table counts as nothing to check. That suits events and observations, since
  // validate_backup_database requires just sessions and stored_laps to exist.
  VARNELL_ASSIGN_OR_RETURN(auto exists, storage::db::table_exists(db, table));
  if (!exists) return Unit{};
  return check(db);
}

// The first row of a pragma as text.
storage::db::DbResult<std::optional<std::string>> first_pragma_row(storage::db::Connection& db,
                                                                   const char* sql) {
  VARNELL_ASSIGN_OR_RETURN(auto stmt, db.prepare(sql));
  VARNELL_ASSIGN_OR_RETURN(auto row, stmt.step());
  // No row and a row whose first column is NULL stay distinct: the first gives an empty optional,
  // the second an empty string. The foreign key check depends on this, as it looks at whether a
  // row exists and not at its text.
  if (!row) return std::optional<std::string>();
  VARNELL_ASSIGN_OR_RETURN(auto text, stmt.optional_text(0));
  return std::optional<std::string>(text.value_or(""));
}

}  // namespace

namespace {

constexpr int kSqliteTooBig = 18;  // SQLITE_TOOBIG: a value past the connection's length limit

// The largest of a lap's values by the length SQLite gives: a blob's bytes from the record
// alone (nothing read), a text's characters once it is read. Of the four columns, those the
// file's table has (a version 4 table may lack the blobs).
storage::db::DbResult<std::string> largest_lap_value(storage::db::Connection& db) {
  VARNELL_ASSIGN_OR_RETURN(auto columns, table_columns(db, "stored_laps"));
  // With a single argument SQLite's MAX is an aggregate over rows; the leading 0 makes it the
  // scalar form as soon as one column follows.
  std::string largest = "MAX(0";
  // COALESCE is needed because scalar MAX gives NULL if one argument is NULL, which would hide a
  // large value beside an empty column. A table with just data and analysis gives
  // MAX(0,COALESCE(LENGTH(data),0),COALESCE(LENGTH(analysis),0)).
  for (const char* column : {"trace", "samples", "data", "analysis"})
    if (columns.contains(column)) largest += std::string(",COALESCE(LENGTH(") + column + "),0)";
  return largest + ")";
}

storage::db::DbError lap_data_too_large(const std::pair<std::string, std::string>& lap) {
  return storage::db::DbError::refused(std::string(kLapDataTooLarge) + lap.first + "/" +
                                       lap.second);
}

// The lap whose text is past the limit: the scan failed reading it, so each row is measured
// alone until one fails the same way.
storage::db::DbStatus find_oversized_text(storage::db::Connection& db, const std::string& largest) {
  // This listing selects ids and none of the measured columns, so it does not load the value that
  // made the scan fail. It keeps one small entry per lap in memory.
  VARNELL_ASSIGN_OR_RETURN(
      auto laps, storage::db::collect_rows(
                     db, "SELECT rowid,session_id,lap_id FROM stored_laps", std::tuple{},
                     [](const storage::db::Statement& row)
                         -> storage::db::DbResult<
                             std::pair<std::int64_t, std::pair<std::string, std::string>>> {
                       VARNELL_ASSIGN_OR_RETURN(auto rowid, row.integer(0));
                       VARNELL_ASSIGN_OR_RETURN(auto session, row.text(1));
                       VARNELL_ASSIGN_OR_RETURN(auto lap, row.text(2));
                       return std::pair{rowid, std::pair{std::move(session), std::move(lap)}};
                     }));
  VARNELL_ASSIGN_OR_RETURN(auto stmt,
                           db.prepare("SELECT " + largest + " FROM stored_laps WHERE rowid=?1"));
  for (const auto& [rowid, lap] : laps) {
    // SQLite refuses to bind a statement that has been stepped and not reset, so the reset has to
    // come before the bind on each pass.
    stmt.reset();
    VARNELL_TRY(stmt.bind(1, rowid));
    auto measured = stmt.step();
    // The length error is the finding itself and is turned into a refusal naming the lap. Other
    // SQL errors pass through as they are.
    if (!measured && measured.error().code == kSqliteTooBig) return fail(lap_data_too_large(lap));
    if (!measured) return fail(std::move(measured).error());
    VARNELL_ASSIGN_OR_RETURN(auto length, stmt.integer(0));
    // A lap ahead of the failing one can be over the backup limit and still be measurable, so the
    // length is compared as well. A value of exactly the limit passes.
    if (length > kMaxBackupValueBytes) return fail(lap_data_too_large(lap));
  }
  return Unit{};
}

}  // namespace

storage::db::DbStatus check_backup_lap_sizes(storage::db::Connection& db) {
  VARNELL_ASSIGN_OR_RETURN(const std::string largest, largest_lap_value(db));
  // One offending lap is enough to refuse the backup, so the query stops at the first and returns
  // its ids for the message.
  auto found = storage::db::collect_rows(
      db, "SELECT session_id,lap_id FROM stored_laps WHERE " + largest + ">?1 LIMIT 1",
      std::tuple{kMaxBackupValueBytes}, storage::db::next_text_row);
  // Measuring a text means loading it, so a text past the connection's own limit makes the query
  // fail instead of returning a row. That error does not say which lap it was, hence the search
  // row by row.
  if (!found && found.error().code == kSqliteTooBig) return find_oversized_text(db, largest);
  if (!found) return fail(std::move(found).error());
  if (!found->empty()) return fail(lap_data_too_large(found->front()));
  return Unit{};
}

storage::db::DbStatus check_backup_laps(storage::db::Connection& db) {
  // The column order is a contract with read_lap_payloads, which reads by position.
  return check_rows(db, "SELECT lap_id,lap,time_ms,valid,data,analysis FROM stored_laps",
                    read_lap_payloads, check_lap_row);
}

storage::db::DbStatus check_backup_events(storage::db::Connection& db) {
  return check_optional_table(db, "session_events", [](storage::db::Connection& c) {
    // read_backup_event_row also reads by position, so the order of id, time and data must stay in
    // step with it.
    return check_rows(c, "SELECT event_id,at_ms,data FROM session_events", read_backup_event_row,
                      check_event_row);
  });
}

storage::db::DbStatus check_backup_observation(storage::db::Connection& db) {
  return check_optional_table(db, "session_observations", [](storage::db::Connection& c) {
    return check_rows(c, "SELECT session_id,data FROM session_observations",
                      storage::db::next_text_row, check_observation_row);
  });
}

storage::db::DbStatus validate_backup_database(const std::filesystem::path& path,
                                               std::int64_t manifest_version) {
  auto db = open_backup_database(path);
  if (!db) return fail(std::move(db).error().prefixed("invalid backup database: "));
  auto version = backup_schema_version(*db);
  if (!version)
    return fail(std::move(version).error().prefixed("backup database has no known schema: "));
  // Compared before the range check, so a manifest saying 5 over a database holding 6 is reported
  // as a mismatch even if both versions are supported.
  if (*version != manifest_version)
    return fail(storage::db::DbError::refused("backup schema manifest says " +
                                              std::to_string(manifest_version) +
                                              ", database contains " + std::to_string(*version)));
  // Both ends of the range are accepted. A newer schema is refused because this code cannot know
  // what its tables mean.
  if (*version < kOldestBackupSchema || *version > storage::db::kSchemaVersion)
    return fail(
        storage::db::DbError::refused("unsupported database schema " + std::to_string(*version)));
  if (auto structure = check_backup_structure(*db); !structure) return structure;
  // The lap checks query stored_laps without asking whether it exists, so a missing table is named
  // here instead of surfacing later as a bare SQL error.
  for (const char* table : {"sessions", "stored_laps"}) {
    VARNELL_ASSIGN_OR_RETURN(auto exists, storage::db::table_exists(*db, table));
    if (!exists) return fail(storage::db::DbError::refused(std::string(kMissingTable) + table));
  }
  // SQLite answers with the single row "ok" when it finds nothing wrong, otherwise with rows
  // describing problems, the first of which goes into the message. Getting no row also counts as a
  // failure.
  VARNELL_ASSIGN_OR_RETURN(auto integrity, first_pragma_row(*db, "PRAGMA integrity_check"));
  if (integrity.value_or("") != "ok")
    return fail(storage::db::DbError::refused("backup database integrity check failed: " +
                                              integrity.value_or("")));
  VARNELL_ASSIGN_OR_RETURN(auto broken, first_pragma_row(*db, "PRAGMA foreign_key_check"));
  if (broken)
    return fail(storage::db::DbError::refused("backup database contains broken foreign keys"));
  for (ContextColumn column : {ContextColumn::Context, ContextColumn::CapturedContext}) {
    // A schema may lack either context column, and selecting a missing one would fail, so each is
    // looked up first.
    VARNELL_ASSIGN_OR_RETURN(auto has, sessions_has_column(*db, column_name(column)));
    if (!has) continue;
    if (auto checked = check_session_context_column(*db, column); !checked) return checked;
  }
  // Has to stay ahead of check_backup_laps, which reads the data and analysis texts into memory.
  if (auto sizes = check_backup_lap_sizes(*db); !sizes) return sizes;
  if (auto laps = check_backup_laps(*db); !laps) return laps;
  if (auto events = check_backup_events(*db); !events) return events;
  if (auto observations = check_backup_observation(*db); !observations) return observations;
  // Uses the version read from the database, already shown equal to the manifest's, to decide
  // whether there are setup tables to read.
  return read_backup_setups(*db, *version);
}

}  // namespace varnell_core::backup::database
