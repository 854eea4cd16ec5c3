/*
 * Decides whether a backup's database can be accepted. The checks go from the whole to the parts:
 * the schema version, the structure, the required tables, SQLite's own integrity checks, and then
 * the JSON payloads row by row against the columns stored beside them. The row checks run through
 * one shared loop, which brings out either a readable text or an SQL error. Tables and columns
 * that may be absent in older schemas are skipped when missing. The first failure ends the
 * validation and becomes its result.
 */
#include "storage/backup/backup_validation.h"

#include <cmath>
#include <string>
#include <variant>

#include "analysis/lap_analysis_json.h"
#include "context/session_context.h"
#include "json/json.h"
#include "session/records/lap_summary.h"
#include "session/records/race_records.h"
#include "storage/backup/backup_database.h"
#include "storage/backup/backup_setups.h"
#include "storage/db/session_database.h"
#include "util/words.h"

namespace varnell_core::storage::backup {

namespace {

using db::sql_error_text;

// The context columns of `sessions`; only these two names reach the statement.
enum class ContextColumn { Context, CapturedContext };

const char* column_name(ContextColumn column) {
  return column == ContextColumn::Context ? "context" : "captured_context";
}

// The column must exist, or the prepare fails; the caller asks sessions_has_column first. Rows
// where it is NULL are passed over.
Status<> check_session_context_column(db::Connection& db, ContextColumn column) {
  const std::string name = column_name(column);
  VARNELL_ASSIGN_OR_RETURN(
      auto stmt, db.prepare("SELECT " + name + " FROM sessions WHERE " + name + " IS NOT NULL"));
  // The row callback can return only a database error, so the readable text is kept here and
  // invalid_query merely stops the loop.
  std::string failure;
  auto read = db::for_each_row(stmt, [&](const db::Statement& row) -> db::DbStatus {
    VARNELL_ASSIGN_OR_RETURN(auto text, row.text(0));
    auto context = context::deserialize_session_context(text);
    if (!context) {
      failure = "invalid sessions." + name +
                " payload in backup database: " + json::json_error_text(context.error());
      return fail(db::DbError::invalid_query());
    }
    return db::db_ok();
  });
  // This has to come before the test of read, which in this case holds just the placeholder error
  // and would hide the real text.
  if (!failure.empty()) return fail(std::move(failure));
  if (!read) return fail(std::move(read).error());
  return Unit{};
}

// Steps a statement's rows through `check`, which gives an error text for a row that fails;
// an SQL failure gives its own text.
template <class Check>
Status<> check_rows(db::Connection& db, const char* sql, Check&& check) {
  // A table without rows passes, since the check never runs.
  VARNELL_ASSIGN_OR_RETURN(auto stmt, db.prepare(sql));
  std::string failure;
  auto read = db::for_each_row(stmt, [&](const db::Statement& row) -> db::DbStatus {
    auto checked = check(row);
    if (checked) return db::db_ok();
    auto problem = std::move(checked).error();
    // A real SQL error goes on unchanged. A text cannot, so it is set aside in failure while a
    // placeholder error ends the loop.
    if (auto* sql = std::get_if<db::DbError>(&problem)) return fail(std::move(*sql));
    failure = std::get<std::string>(std::move(problem));
    return fail(db::DbError::invalid_query());
  });
  if (!failure.empty()) return fail(std::move(failure));
  if (!read) return fail(std::move(read).error());
  return Unit{};
}

// A row check fails with a text of its own or with the SQL layer's error.
using RowFailure = std::variant<std::string, db::DbError>;
using RowCheck = Status<RowFailure>;

RowCheck row_failure(std::string text) { return fail(RowFailure(std::move(text))); }
RowCheck sql_failure(db::DbError error) { return fail(RowFailure(std::move(error))); }

// A lap's identity is stored up to three times: in the columns, in the data payload and in the
// analysis. The columns are the measure, and both payloads must agree with them. Times are
// compared without tolerance, so 91234.5 against 91234.6 fails.
RowCheck check_lap_row(const db::Statement& row) {
  auto lap_id = row.text(0);
  if (!lap_id) return sql_failure(std::move(lap_id).error());
  auto lap = row.integer(1);
  if (!lap) return sql_failure(std::move(lap).error());
  auto time_ms = row.real(2);
  if (!time_ms) return sql_failure(std::move(time_ms).error());
  auto valid = row.flag(3);
  if (!valid) return sql_failure(std::move(valid).error());
  auto data = row.text(4);
  if (!data) return sql_failure(std::move(data).error());
  auto analysis_text = row.optional_text(5);
  if (!analysis_text) return sql_failure(std::move(analysis_text).error());

  auto summary = session::records::deserialize_lap_summary(*data);
  if (!summary)
    return row_failure("invalid stored_laps.data payload in backup database: " +
                       json::json_error_text(summary.error()));
  // NaN never equals, so a NaN time never names its row.
  if (summary->lapId != *lap_id || summary->number != *lap || !(summary->timeMs == *time_ms) ||
      summary->valid != *valid)
    return row_failure("stored lap payload identity does not match its database key: " + *lap_id);
  // The analysis is optional: with NULL, a matching summary is enough.
  if (!*analysis_text) return Unit{};
  auto analysis = analysis::read_lap_analysis(**analysis_text);
  if (!analysis)
    return row_failure("invalid stored_laps.analysis payload in backup database: " +
                       json::json_error_text(analysis.error()));
  // An analysis may leave its lap id empty, but a filled one must match. Number, time and validity
  // are compared in either case.
  if ((!analysis->lapId.empty() && analysis->lapId != *lap_id) || analysis->lap != *lap ||
      !(analysis->timeMs == *time_ms) || analysis->valid != *valid)
    return row_failure("stored lap analysis identity does not match its database key: " + *lap_id);
  return Unit{};
}

RowCheck check_event_row(const db::Statement& row) {
  auto event_id = row.text(0);
  if (!event_id) return sql_failure(std::move(event_id).error());
  auto at_ms = row.integer(1);
  if (!at_ms) return sql_failure(std::move(at_ms).error());
  auto data = row.text(2);
  if (!data) return sql_failure(std::move(data).error());
  auto event = session::records::parse_session_event(*data);
  if (!event)
    return row_failure("invalid session_events.data payload in backup database: " +
                       json::json_error_text(event.error()));
  // The blank test is needed besides the comparison: an id of two spaces in both the payload and
  // the column would be equal and still name nothing.
  if (util::trim_white_space(event->id).empty() || event->id != *event_id || event->atMs != *at_ms)
    return row_failure("session event payload identity does not match its database key: " +
                       *event_id);
  return Unit{};
}

// An absent time passes. The finite test is needed because infinity would satisfy the comparison
// with zero.
bool present_time_ok(const std::optional<double>& value) {
  return !value || (std::isfinite(*value) && *value >= 0);  // -0.0 >= 0 holds
}

// Accepts an observation only with the normalized provenance and while it is not final. Its own
// position may be absent, but if present it lies from 1 to 1000, so 0 and 1001 both fail. One bad
// standing rejects the whole observation, and an empty list of standings passes.
bool normalized_observation(const session::records::RaceObservation& observation) {
  if (observation.provenance != session::records::kNormalizedTelemetry) return false;
  if (observation.isFinal) return false;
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

// The session id only names the row in the error text; the payload is judged by itself.
RowCheck check_observation_row(const db::Statement& row) {
  auto session_id = row.text(0);
  if (!session_id) return sql_failure(std::move(session_id).error());
  auto data = row.text(1);
  if (!data) return sql_failure(std::move(data).error());
  auto observation = session::records::parse_race_observation(*data);
  if (!observation)
    return row_failure("invalid session_observations.data payload in backup database: " +
                       json::json_error_text(observation.error()));
  if (!normalized_observation(*observation))
    return row_failure("race observation is not normalized telemetry for session " + *session_id);
  return Unit{};
}

// Runs `check` only when the table exists.
template <class Check>
Status<> check_optional_table(db::Connection& db, const char* table, Check&& check) {
  VARNELL_ASSIGN_OR_RETURN(auto exists, db::table_exists(db, table));
  if (!exists) return Unit{};
  return check(db);
}

// The first row of a pragma as text.
db::DbResult<std::optional<std::string>> first_pragma_row(db::Connection& db, const char* sql) {
  VARNELL_ASSIGN_OR_RETURN(auto stmt, db.prepare(sql));
  VARNELL_ASSIGN_OR_RETURN(auto row, stmt.step());
  // No row and a row holding NULL are kept apart: the first gives an empty optional, the second a
  // present but empty text. The foreign key check depends on this, because there the mere presence
  // of a row is the finding.
  if (!row) return std::optional<std::string>();
  VARNELL_ASSIGN_OR_RETURN(auto text, stmt.optional_text(0));
  return std::optional<std::string>(text.value_or(""));
}

}  // namespace

// The order of the selected columns is a contract with check_lap_row, which reads them by index
// from 0 (lap_id) to 5 (analysis). Change both together.
Status<> check_backup_laps(db::Connection& db) {
  return check_rows(db, "SELECT lap_id,lap,time_ms,valid,data,analysis FROM stored_laps",
                    check_lap_row);
}

// check_event_row reads these columns by position too: id, time, payload.
Status<> check_backup_events(db::Connection& db) {
  return check_optional_table(db, "session_events", [](db::Connection& c) {
    return check_rows(c, "SELECT event_id,at_ms,data FROM session_events", check_event_row);
  });
}

Status<> check_backup_observation(db::Connection& db) {
  return check_optional_table(db, "session_observations", [](db::Connection& c) {
    return check_rows(c, "SELECT session_id,data FROM session_observations", check_observation_row);
  });
}

Status<> validate_backup_database(const std::filesystem::path& path,
                                  std::int64_t manifest_version) {
  auto db = open_backup_database(path);
  if (!db) return fail("invalid backup database: " + sql_error_text(std::move(db).error()));
  auto version = backup_schema_version(*db);
  if (!version)
    return fail("backup database has no known schema: " +
                sql_error_text(std::move(version).error()));
  // Tested before the supported range, so a version that is both different and out of range is
  // reported as a mismatch. With 7 in the manifest and 6 in the database, the validation stops
  // here.
  if (*version != manifest_version)
    return fail("backup schema manifest says " + std::to_string(manifest_version) +
                ", database contains " + std::to_string(*version));
  // Both ends of the range are accepted.
  if (*version < kOldestBackupSchema || *version > db::kSchemaVersion)
    return fail("unsupported database schema " + std::to_string(*version));
  if (auto structure = check_backup_structure(*db); !structure) return structure;
  // The checks below query these two tables, so a missing one is named here instead of surfacing
  // later as a prepare error.
  for (const char* table : {"sessions", "stored_laps"}) {
    VARNELL_ASSIGN_OR_RETURN(auto exists, db::table_exists(*db, table));
    if (!exists) return fail(std::string(kMissingTable) + table);
  }
  auto integrity = first_pragma_row(*db, "PRAGMA integrity_check");
  if (!integrity) return fail(std::move(integrity).error());
  // SQLite answers with the single row "ok" or with rows describing problems, of which only the
  // first reaches the message. No row at all also fails, as the fallback text differs from "ok".
  if (integrity->value_or("") != "ok")
    return fail("backup database integrity check failed: " + integrity->value_or(""));
  auto broken = first_pragma_row(*db, "PRAGMA foreign_key_check");
  if (!broken) return fail(std::move(broken).error());
  if (*broken) return fail("backup database contains broken foreign keys");
  // A column the schema lacks is skipped; selecting it would make the prepare fail.
  for (ContextColumn column : {ContextColumn::Context, ContextColumn::CapturedContext}) {
    VARNELL_ASSIGN_OR_RETURN(auto has, sessions_has_column(*db, column_name(column)));
    if (!has) continue;
    if (auto checked = check_session_context_column(*db, column); !checked) return checked;
  }
  if (auto laps = check_backup_laps(*db); !laps) return laps;
  if (auto events = check_backup_events(*db); !events) return events;
  if (auto observations = check_backup_observation(*db); !observations) return observations;
  // The setups come last, so their result is the result of the whole validation.
  return read_backup_setups(*db, *version);
}

}  // namespace varnell_core::storage::backup
