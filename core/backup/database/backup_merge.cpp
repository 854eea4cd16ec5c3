/*
 * Merges a backup's sessions, with their laps, references, events, observations and setups, into
 * the local database. The backup is opened, checked and its session rows read before the local
 * transaction begins; every local write then happens inside that one transaction, and an error
 * returns before the commit. For each session, place_session settles the local id, and the copying
 * steps read by the backup's id and write under the local one. Items already there are kept and
 * counted as skipped, so a second merge of the same backup finds its earlier rows instead of
 * doubling them.
 */
#include "backup/database/backup_merge.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "backup/database/backup_setups.h"
#include "backup/database/backup_validation.h"
#include "storage/db/row_reader.h"
#include "storage/db/session_rows.h"
#include "storage/library/recording_path.h"

namespace varnell_core::backup::database {

namespace {

// One backup session row with the columns an older schema may lack filled in.
struct BackupSessionRow : storage::db::SessionRow {
  std::string source;
  // The path as the backup wrote it. It serves only as a key into the restored recordings; the
  // local row gets the path found there, or NULL.
  std::optional<std::string> recording_path;
  std::string title;
  std::string notes;
  bool favorite = false;
  bool excluded_from_stats = false;
  std::string captured_context;
  std::string context;
  std::optional<std::string> driver;
  std::optional<std::string> origin;
  std::optional<std::int64_t> last_activity_ms;
  std::string status;
};

// default_sql is SQL text pasted into the SELECT, not a value, so a string default carries its own
// quotes ("'closed'"). A null pointer marks a column that is selected by name without a fallback.
struct OptionalColumn {
  const char* name;
  const char* default_sql;
};

// The SELECT list after id and started_ms, in the row's order; required columns have no
// default.
constexpr std::array<OptionalColumn, 17> kSessionColumns{{
    {"ended_ms", "NULL"},
    {"car_code", nullptr},
    {"car_name", nullptr},
    {"category", "NULL"},
    {"track_name", nullptr},
    {"source", nullptr},
    {"recording_path", "NULL"},
    {"title", "''"},
    {"notes", "''"},
    {"favorite", "0"},
    {"excluded_from_stats", "0"},
    {"captured_context", "'{}'"},
    {"context", "'{}'"},
    {"driver", "NULL"},
    {"origin", "NULL"},
    {"last_activity_ms", "NULL"},
    {"status", "'closed'"},
}};

// These are id and started_ms, which session_select writes itself, and the entries of
// kSessionColumns without a default. Keep the two lists in step: a required column left out here
// would fail later, as an SQL error in prepare, instead of with the message that names it.
constexpr std::array<const char*, 6> kRequiredSessionColumns{"id",       "started_ms", "car_code",
                                                             "car_name", "track_name", "source"};
// The columns merge_backup_laps selects without a fallback. samples, trace and analysis are left
// out because NULL stands in for them.
constexpr std::array<const char*, 6> kRequiredLapColumns{"session_id", "lap_id", "lap",
                                                         "time_ms",    "valid",  "data"};

// Builds a SELECT that yields the same 19 columns in the same positions for each accepted schema.
// A backup without `status`, for example, gets ",'closed'" in that place, so all its sessions read
// as closed. The text comes from the constants above; the backup's own column names are only
// looked up, never pasted in.
std::string session_select(const std::set<std::string>& columns) {
  std::string sql = "SELECT id,started_ms";
  for (const auto& column : kSessionColumns) {
    sql += ',';
    sql += column.default_sql ? column_or_default(columns, column.name, column.default_sql)
                              : std::string(column.name);
  }
  sql += " FROM sessions ORDER BY started_ms,id";
  return sql;
}

storage::db::DbResult<BackupSessionRow> read_session_row(const storage::db::Statement& row) {
  BackupSessionRow s;
  // Fields are filled by position and must follow session_select exactly. Swapping two of the same
  // type, such as title and notes, would still compile and silently exchange their values.
  VARNELL_TRY(storage::db::read_columns(
      row, 0, s.id, s.startedMs, s.endedMs, s.carCode, s.carName, s.category, s.trackName, s.source,
      s.recording_path, s.title, s.notes, s.favorite, s.excluded_from_stats, s.captured_context,
      s.context, s.driver, s.origin, s.last_activity_ms, s.status));
  return s;
}

storage::db::DbResult<bool> local_session_exists(storage::db::Connection& local,
                                                 std::string_view id) {
  VARNELL_ASSIGN_OR_RETURN(auto stmt, local.prepare("SELECT 1 FROM sessions WHERE id=?1"));
  VARNELL_TRY(stmt.bind(1, id));
  return stmt.step();
}

// Takes the id and the recording path apart from the row because both may differ from the
// backup's: s.id and s.recording_path are not written. It is a plain INSERT, so an id already in
// use is an error; place_session has to have found the id free first.
storage::db::DbStatus insert_session(storage::db::Connection& local, const BackupSessionRow& s,
                                     std::string_view local_id,
                                     const std::optional<std::string>& recording_path) {
  return local.execute(
      "INSERT INTO sessions(id,started_ms,ended_ms,car_code,car_name,category,track_name,"
      "source,recording_path,title,notes,favorite,excluded_from_stats,captured_context,"
      "context,driver,origin,last_activity_ms,status) "
      "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13,?14,?15,?16,?17,?18,?19)",
      local_id, s.startedMs, s.endedMs, s.carCode, s.carName, s.category, s.trackName, s.source,
      recording_path, s.title, s.notes, std::int64_t{s.favorite},
      std::int64_t{s.excluded_from_stats}, s.captured_context, s.context, s.driver, s.origin,
      s.last_activity_ms, s.status);
}

storage::db::DbResult<bool> backup_table_exists(storage::db::Connection& backup,
                                                const char* table) {
  VARNELL_ASSIGN_OR_RETURN(auto exists, storage::db::table_exists(backup, table));
  return exists;
}

// The backup statement `sql` with a backup session id bound to ?1; none when the backup
// lacks `table`.
storage::db::DbResult<std::optional<storage::db::Statement>> backup_session_rows(
    storage::db::Connection& backup, const char* table, const char* sql,
    std::string_view backup_session_id) {
  VARNELL_ASSIGN_OR_RETURN(auto has, backup_table_exists(backup, table));
  // A missing table is no error: callers treat the empty optional as a session without such items,
  // which lets older backups merge.
  if (!has) return std::optional<storage::db::Statement>();
  VARNELL_ASSIGN_OR_RETURN(auto stmt, backup.prepare(sql));
  VARNELL_TRY(stmt.bind(1, backup_session_id));
  // The statement is bound but not yet stepped; the first step is the caller's.
  return std::optional<storage::db::Statement>(std::move(stmt));
}

// Inserts one row of a session's items ("INSERT OR IGNORE ...") and counts it as added, or
// as skipped when the local database has it already.
template <class... Values>
storage::db::DbStatus insert_or_skip(storage::db::Connection& local, std::uint64_t& added,
                                     std::uint64_t& skipped, std::string_view sql,
                                     const Values&... values) {
  VARNELL_TRY(local.execute(sql, values...));
  // An ignored insert leaves changes() at 0, a real one gives 1. The count belongs to the latest
  // write on the connection, so nothing else may run on `local` between the two lines. The
  // conditional picks the counter itself, not a copy, so the caller's report is what grows.
  ++(local.changes() > 0 ? added : skipped);
  return storage::db::db_ok();
}

// Copies the backup session's laps under the local id, one row at a time: a long session's
// blobs are never all in memory at once.
storage::db::DbStatus merge_backup_laps(storage::db::Connection& backup,
                                        storage::db::Connection& local,
                                        std::string_view backup_session_id,
                                        std::string_view local_session_id,
                                        BackupMergeReport& report) {
  VARNELL_ASSIGN_OR_RETURN(auto has_laps, backup_table_exists(backup, "stored_laps"));
  if (!has_laps) return Unit{};
  VARNELL_ASSIGN_OR_RETURN(auto columns, table_columns(backup, "stored_laps"));
  // Checked before the SQL is built, so that the error names the missing column.
  for (const char* column : kRequiredLapColumns)
    if (!columns.contains(column))
      return fail(storage::db::DbError::refused(
          std::string("backup database is missing stored_laps.") + column));
  std::string sql = "SELECT lap_id,lap,time_ms,valid,data";
  // A missing column is replaced by NULL rather than dropped, which keeps samples at position 5,
  // trace at 6 and analysis at 7. Without `trace` the list ends in "data,samples,NULL,analysis",
  // and the lap is stored with a NULL trace.
  for (const char* blob : {"samples", "trace", "analysis"})
    sql += columns.contains(blob) ? std::string(",") + blob : std::string(",NULL");
  sql += " FROM stored_laps WHERE session_id=?1 ORDER BY rowid";
  VARNELL_ASSIGN_OR_RETURN(auto laps, backup.prepare(sql));
  VARNELL_TRY(laps.bind(1, backup_session_id));
  // Both local statements are prepared once and reused for each lap. Looking first and then using
  // a plain INSERT, unlike insert_or_skip, means that a row refused for another reason ends the
  // merge with an error instead of counting as skipped.
  VARNELL_ASSIGN_OR_RETURN(
      auto probe, local.prepare("SELECT 1 FROM stored_laps WHERE session_id=?1 AND lap_id=?2"));
  VARNELL_ASSIGN_OR_RETURN(
      auto insert,
      local.prepare(
          "INSERT INTO stored_laps(session_id,lap_id,lap,time_ms,valid,data,samples,trace,analysis)"
          " VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9)"));
  auto copied = storage::db::for_each_row(
      laps, [&](const storage::db::Statement& row) -> storage::db::DbStatus {
        VARNELL_ASSIGN_OR_RETURN(auto lap, read_backup_lap_row(row));
        VARNELL_ASSIGN_OR_RETURN(auto samples, row.optional_blob(5));
        VARNELL_ASSIGN_OR_RETURN(auto trace, row.optional_blob(6));
        VARNELL_ASSIGN_OR_RETURN(auto analysis, row.optional_text(7));

        // SQLite refuses new bindings on a statement that was stepped and not reset, and the
        // previous lap left this one stepped. For the first lap the reset changes nothing.
        probe.reset();
        if (auto bound = probe.bind_all(local_session_id, lap.lap_id); !bound) return bound;
        VARNELL_ASSIGN_OR_RETURN(auto present, probe.step());
        // The ids alone decide: the local lap stays as it is, even when the backup's data or blobs
        // differ.
        if (present) {
          ++report.skipped;
          return storage::db::db_ok();
        }
        insert.reset();
        auto bound = insert.bind_all(local_session_id, lap.lap_id, lap.lap, lap.time_ms,
                                     std::int64_t{lap.valid}, lap.data, samples, trace, analysis);
        if (!bound) return bound;
        if (auto ran = insert.run(); !ran) return ran;
        ++report.lapsAdded;
        return storage::db::db_ok();
      });
  if (!copied) return fail(std::move(copied).error());
  return Unit{};
}

// Fills recording_bytes of every local session whose recording file exists and whose size is
// not known yet.
storage::db::DbStatus fill_recording_sizes(storage::db::Connection& local) {
  // The rows are collected before the loop so that no SELECT is still walking `sessions` while the
  // UPDATE below changes it.
  VARNELL_ASSIGN_OR_RETURN(
      auto rows, storage::db::collect_rows(
                     local,
                     "SELECT id,recording_path FROM sessions WHERE recording_path IS NOT NULL AND "
                     "recording_bytes IS NULL",
                     std::tuple<>(), storage::db::next_text_row));
  for (const auto& [id, path] : rows) {
    std::error_code error;
    const auto size = std::filesystem::file_size(storage::db::path_from_text(path), error);
    // file_size returns the largest unsigned value on failure, which the cast below would store as
    // -1. Skipping leaves the size NULL, so a later merge tries this session again.
    if (error) continue;
    VARNELL_TRY(local.execute("UPDATE sessions SET recording_bytes=?1 WHERE id=?2",
                              static_cast<std::int64_t>(size), id));
  }
  return Unit{};
}

// Steps 1 to 3 of one backup session: the local id it lives under, whether it is already
// there (its recording path then filled in where the local one may give way).
struct SessionPlacement {
  std::string local_id;
  // When true the session row is not inserted again, but its laps and other items are still merged
  // under local_id.
  bool present = false;
};

// Tries the backup's own id first, then one derived from the backup's id. Say the backup holds
// session "a", started at 1000. With no local "a" it keeps its id; with a local "a" of the same
// start, source and car it is present. If the local "a" started at 2000, the derived id is used:
// it is new on a first merge, present on a repeated one, and refused when a different session
// holds it.
storage::db::DbResult<SessionPlacement> place_session(storage::db::Connection& local,
                                                      const BackupSessionRow& b,
                                                      std::string_view backup_id) {
  SessionPlacement placement{b.id, false};
  auto same_id = read_session_identity(local, b.id);
  if (same_id) {
    if (same_session_identity(*same_id, b.startedMs, b.source, b.carCode))
      placement.present = true;
    else
      placement.local_id = backup_item_id(backup_id, b.id);
  } else if (same_id.error().kind != storage::db::DbError::Kind::NoRows) {
    // Only the no-rows error means that the id is free. Any other one is a failed read and must
    // not lead to an insert.
    return fail(std::move(same_id).error());
  }
  if (placement.present) return placement;
  // Matters for the derived id, which an earlier merge of this backup may have stored. When the
  // first lookup found no row, local_id is still b.id and this finds none either.
  VARNELL_ASSIGN_OR_RETURN(auto exists, local_session_exists(local, placement.local_id));
  if (!exists) return placement;
  VARNELL_ASSIGN_OR_RETURN(auto identity, read_session_identity(local, placement.local_id));
  if (!same_session_identity(identity, b.startedMs, b.source, b.carCode))
    return fail(storage::db::DbError::refused("deterministic backup session ID is already used: " +
                                              placement.local_id));
  placement.present = true;
  return placement;
}

// Gives a session that is already there the path of its restored recording. Nothing changes when
// the backup row has no path, when that recording was not restored, or when the local path must
// stay. A local NULL is always filled.
storage::db::DbStatus refresh_recording_path(storage::db::Connection& local,
                                             const BackupSessionRow& b,
                                             const SessionPlacement& placement,
                                             const RestoredRecordings& restored,
                                             const std::filesystem::path& recordings_folder) {
  if (!b.recording_path) return Unit{};
  auto restored_path = restored_recording_path(restored, *b.recording_path);
  if (!restored_path) return Unit{};
  VARNELL_ASSIGN_OR_RETURN(auto current, read_local_recording_path(local, placement.local_id));
  if (current && !replaceable_recording_path(recordings_folder, *current)) return Unit{};
  VARNELL_TRY(local.execute("UPDATE sessions SET recording_path=?1 WHERE id=?2", *restored_path,
                            placement.local_id));
  return Unit{};
}

}  // namespace

std::string column_or_default(const std::set<std::string>& columns, std::string_view column,
                              std::string_view default_sql) {
  // The result is pasted into SQL unquoted, so both arguments must come from constants in the
  // code, not from the database.
  return std::string(columns.contains(std::string(column)) ? column : default_sql);
}

bool same_session_identity(const BackupSessionIdentity& local, std::int64_t started_ms,
                           std::string_view source, std::int32_t car_code) {
  // All three must match exactly; a start time that differs by one millisecond makes it another
  // session.
  return local.started_ms == started_ms && local.source == source && local.car_code == car_code;
}

storage::db::DbResult<BackupSessionIdentity> read_session_identity(storage::db::Connection& db,
                                                                   std::string_view session_id) {
  VARNELL_ASSIGN_OR_RETURN(
      auto stmt, db.prepare("SELECT started_ms,source,car_code FROM sessions WHERE id=?1"));
  VARNELL_TRY(stmt.bind(1, session_id));
  VARNELL_ASSIGN_OR_RETURN(auto row, stmt.step());
  // A missing session has its own error kind, so place_session can tell a free id from a read that
  // failed.
  if (!row) return fail(storage::db::DbError::no_rows());
  BackupSessionIdentity identity;
  VARNELL_TRY(
      storage::db::read_columns(stmt, 0, identity.started_ms, identity.source, identity.car_code));
  return identity;
}

// Keeps two kinds of nothing apart: a session that does not exist is the no-rows error, while one
// whose path is NULL gives an empty optional.
storage::db::DbResult<std::optional<std::string>> read_local_recording_path(
    storage::db::Connection& db, std::string_view session_id) {
  VARNELL_ASSIGN_OR_RETURN(auto stmt,
                           db.prepare("SELECT recording_path FROM sessions WHERE id=?1"));
  VARNELL_TRY(stmt.bind(1, session_id));
  VARNELL_ASSIGN_OR_RETURN(auto row, stmt.step());
  if (!row) return fail(storage::db::DbError::no_rows());
  return stmt.optional_text(0);
}

// The path is matched as exact text, without normalizing it, so the map's keys must be spelled as
// in the backup's recording_path column.
std::optional<std::string> restored_recording_path(const RestoredRecordings& restored,
                                                   std::string_view archive_path) {
  auto found = restored.find(std::string(archive_path));
  if (found == restored.end()) return std::nullopt;
  return found->second;
}

// Decides whether a session's stored path may give way to a restored one. An empty path may. One
// outside the recordings folder may not, even when its file is gone; one inside may only when
// nothing stands there.
bool replaceable_recording_path(const std::filesystem::path& recordings_folder,
                                std::string_view local_path) {
  if (local_path.empty()) return true;
  const auto path = storage::db::path_from_text(local_path);
  if (!storage::library::recording_path_in_folder(recordings_folder, path)) return false;
  // Nothing may stand there: the path is free only when inspecting it fails.
  std::error_code error;
  // symlink_status looks at the link itself, so a link whose target is gone still counts as
  // something standing there.
  [[maybe_unused]] const auto status = std::filesystem::symlink_status(path, error);
  return static_cast<bool>(error);
}

// Adds a reference only where the local lap has none, whatever its name or id. The lap is checked
// before the id for a reason: when "r1" on lap "L1" is merged again, the lap check skips it. With
// the id checked first, "r1" would look taken and be headed for a second row under a derived id.
storage::db::DbStatus merge_backup_references(storage::db::Connection& backup,
                                              storage::db::Connection& local,
                                              std::string_view backup_session_id,
                                              std::string_view local_session_id,
                                              std::string_view backup_id,
                                              BackupMergeReport& report) {
  VARNELL_ASSIGN_OR_RETURN(
      auto stmt,
      backup_session_rows(
          backup, "saved_reference_laps",
          "SELECT id,name,created_ms,lap_id FROM saved_reference_laps WHERE session_id=?1",
          backup_session_id));
  if (!stmt) return Unit{};
  auto merged = storage::db::for_each_row(
      *stmt, [&](const storage::db::Statement& row) -> storage::db::DbStatus {
        VARNELL_ASSIGN_OR_RETURN(auto id, row.text(0));
        VARNELL_ASSIGN_OR_RETURN(auto name, row.text(1));
        VARNELL_ASSIGN_OR_RETURN(auto created, row.integer(2));
        VARNELL_ASSIGN_OR_RETURN(auto lap_id, row.text(3));
        VARNELL_ASSIGN_OR_RETURN(
            auto for_lap,
            local.prepare("SELECT 1 FROM saved_reference_laps WHERE session_id=?1 AND lap_id=?2"));
        VARNELL_TRY(for_lap.bind_all(local_session_id, lap_id));
        VARNELL_ASSIGN_OR_RETURN(auto lap_has_one, for_lap.step());
        if (lap_has_one) {
          ++report.skipped;
          return storage::db::db_ok();
        }
        VARNELL_ASSIGN_OR_RETURN(auto same_id,
                                 local.prepare("SELECT 1 FROM saved_reference_laps WHERE id=?1"));
        VARNELL_TRY(same_id.bind(1, id));
        VARNELL_ASSIGN_OR_RETURN(auto taken, same_id.step());
        // The lap has no reference at this point, so a row that holds this id belongs to another
        // lap. The backup's reference then gets a derived id, and the local one is untouched.
        const std::string local_id = taken ? backup_item_id(backup_id, id) : id;
        return insert_or_skip(
            local, report.referencesAdded, report.skipped,
            "INSERT OR IGNORE INTO saved_reference_laps(id,name,created_ms,session_id,lap_id) "
            "VALUES(?1,?2,?3,?4,?5)",
            local_id, name, created, local_session_id, lap_id);
      });
  VARNELL_TRY(merged);
  return Unit{};
}

// Events keep their own event_id and are stored under the local session id. Unlike laps and
// references they are not looked up first: the insert itself finds the duplicates. Events with
// equal times are copied in the order of the backup's rows.
storage::db::DbStatus merge_backup_events(storage::db::Connection& backup,
                                          storage::db::Connection& local,
                                          std::string_view backup_session_id,
                                          std::string_view local_session_id,
                                          BackupMergeReport& report) {
  VARNELL_ASSIGN_OR_RETURN(
      auto stmt, backup_session_rows(backup, "session_events",
                                     "SELECT event_id,at_ms,data FROM session_events WHERE "
                                     "session_id=?1 ORDER BY at_ms,rowid",
                                     backup_session_id));
  if (!stmt) return Unit{};
  auto merged = storage::db::for_each_row(
      *stmt, [&](const storage::db::Statement& row) -> storage::db::DbStatus {
        VARNELL_ASSIGN_OR_RETURN(auto event, read_backup_event_row(row));
        return insert_or_skip(
            local, report.eventsAdded, report.skipped,
            "INSERT OR IGNORE INTO session_events(session_id,event_id,at_ms,data) "
            "VALUES(?1,?2,?3,?4)",
            local_session_id, event.event_id, event.at_ms, event.data);
      });
  VARNELL_TRY(merged);
  return Unit{};
}

// Copies the first row found for the session and leaves an existing local one as it is. It takes
// no report because observations are counted neither as added nor as skipped.
storage::db::DbStatus merge_backup_observations(storage::db::Connection& backup,
                                                storage::db::Connection& local,
                                                std::string_view backup_session_id,
                                                std::string_view local_session_id) {
  VARNELL_ASSIGN_OR_RETURN(
      auto stmt, backup_session_rows(backup, "session_observations",
                                     "SELECT data FROM session_observations WHERE session_id=?1",
                                     backup_session_id));
  if (!stmt) return Unit{};
  VARNELL_ASSIGN_OR_RETURN(auto row, stmt->step());
  if (!row) return Unit{};
  VARNELL_ASSIGN_OR_RETURN(auto data, stmt->text(0));
  VARNELL_TRY(
      local.execute("INSERT OR IGNORE INTO session_observations(session_id,data) VALUES(?1,?2)",
                    local_session_id, data));
  return Unit{};
}

storage::db::DbResult<BackupMergeReport> merge_backup_database(
    storage::db::SessionDatabase& local, const std::filesystem::path& backup_file,
    std::string_view backup_id, const RestoredRecordings& restored,
    const std::filesystem::path& recordings_folder) {
  VARNELL_ASSIGN_OR_RETURN(auto backup, open_backup_database(backup_file));
  VARNELL_TRY(check_backup_structure(backup));
  VARNELL_ASSIGN_OR_RETURN(auto version, backup_schema_version(backup));
  // Both ends are accepted. The backup is not migrated, so it has to be of a version this code can
  // read directly, with column defaults filling the gaps.
  if (version < kOldestBackupSchema || version > storage::db::kSchemaVersion)
    return fail(
        storage::db::DbError::refused("unsupported database schema " + std::to_string(version)));
  VARNELL_ASSIGN_OR_RETURN(auto columns, table_columns(backup, "sessions"));
  for (const char* column : kRequiredSessionColumns)
    if (!columns.contains(column))
      return fail(storage::db::DbError::refused(
          std::string("backup database is missing sessions.") + column));
  // All session rows are held in memory, which is affordable because the lap blobs are in another
  // table. It also completes this read before the local write lock is taken.
  VARNELL_ASSIGN_OR_RETURN(
      auto sessions,
      storage::db::collect_rows(backup, session_select(columns), std::tuple<>(), read_session_row));

  // An immediate transaction takes SQLite's write lock now, not at the first write, so no other
  // connection can add a row between a lookup below and the insert that relies on it.
  VARNELL_ASSIGN_OR_RETURN(auto transaction, storage::db::Transaction::begin_immediate(local));
  BackupMergeReport report;
  // Setups go first because the loop needs setup_ids to link each session to its setup.
  VARNELL_ASSIGN_OR_RETURN(auto setup_ids,
                           merge_backup_setup_library(backup, local, backup_id, report));
  for (const BackupSessionRow& b : sessions) {
    VARNELL_ASSIGN_OR_RETURN(auto placement, place_session(local, b, backup_id));
    if (placement.present) {
      VARNELL_TRY(refresh_recording_path(local, b, placement, restored, recordings_folder));
      // Counts the session row alone. Its items are still merged below, so a session with 5 laps
      // here and 7 in the backup can add 2 laps while counting as skipped itself.
      ++report.skipped;
    } else {
      std::optional<std::string> recording;
      // Stays empty when the recording was not restored; the session is then inserted with a NULL
      // path rather than one that leads nowhere.
      if (b.recording_path) recording = restored_recording_path(restored, *b.recording_path);
      VARNELL_TRY(insert_session(local, b, placement.local_id, recording));
      ++report.sessionsAdded;
    }
    const std::string& local_id = placement.local_id;
    // From here each step takes both ids: b.id selects the backup's rows, local_id is what gets
    // stored. Swapping them would still compile, as both are strings.
    VARNELL_TRY(merge_backup_laps(backup, local, b.id, local_id, report));
    VARNELL_TRY(merge_backup_references(backup, local, b.id, local_id, backup_id, report));
    VARNELL_TRY(merge_backup_events(backup, local, b.id, local_id, report));
    VARNELL_TRY(merge_backup_observations(backup, local, b.id, local_id));
    VARNELL_TRY(
        merge_backup_session_setup(backup, local, b.id, local_id, backup_id, setup_ids, report));
    // Recorded for present sessions too, so the caller can translate any session id of the backup.
    report.session_ids[b.id] = local_id;
  }
  // Runs after the loop because that is where recording paths are set, and before the commit so
  // that paths and sizes are saved together.
  VARNELL_TRY(fill_recording_sizes(local));
  VARNELL_TRY(transaction.commit());
  return report;
}

}  // namespace varnell_core::backup::database
