/*
 * Opens a backup's SQLite file for reading and answers questions about it: its schema version,
 * whether the sessions table has a column, its row counts and the identity of its sessions. Most
 * queries borrow a connection from the caller, while the full count opens its own from a path.
 * Errors travel as values, and the first failing step ends the call; the exception is the
 * recordings count, which falls back to zero. Some tables are required and others optional, so a
 * database of an older schema can still be counted.
 */
#include "storage/backup/backup_database.h"

#include <sqlite3.h>

#include "storage/db/session_database.h"

namespace varnell_core::storage::backup {

namespace {

// Table names written into statements come from this code only.
db::DbResult<std::int64_t> count_table_rows(db::Connection& db, const char* table) {
  // SQL has no bound parameter for a table name, so the name is joined into the text.
  auto stmt = db.prepare(std::string("SELECT COUNT(*) FROM ") + table);
  if (!stmt) return fail(std::move(stmt).error());
  auto row = stmt->step();
  if (!row) return fail(std::move(row).error());
  // An aggregate without GROUP BY yields one row even for an empty table, whose count is then 0.
  // Having no row is therefore an error and not a zero.
  if (!*row) return fail(db::DbError::no_rows());
  return stmt->integer(0);
}

// The rows of a table that may be missing in older schemas: 0 without it.
db::DbResult<std::int64_t> count_optional_table(db::Connection& db, const char* table) {
  auto exists = db::table_exists(db, table);
  if (!exists) return fail(std::move(exists).error());
  if (!*exists) return std::int64_t{0};
  return count_table_rows(db, table);
}

// A plain cast would wrap a negative number: -1 would become 18446744073709551615. Here it becomes
// 0.
std::uint64_t non_negative(std::int64_t value) {
  return value > 0 ? static_cast<std::uint64_t>(value) : 0;
}

}  // namespace

// Writing is shut off twice, by the read-only open and by query_only. Without the create flag a
// missing file is an error, not a new empty database. NOMUTEX leaves out SQLite's own lock, so two
// threads must not use the connection at the same time.
db::DbResult<db::Connection> open_backup_database(const std::filesystem::path& path) {
  // An absolute path, so that nothing in it is read as a "file:" URI.
  auto opened = db::Connection::open(std::filesystem::absolute(path),
                                     SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
  if (!opened) return fail(std::move(opened).error());
  auto stmt = opened->prepare("PRAGMA query_only=ON");
  if (!stmt) return fail(std::move(stmt).error());
  if (auto ran = stmt->run(); !ran) return fail(std::move(ran).error());
  return std::move(opened).value();
}

db::DbResult<std::int64_t> backup_schema_version(db::Connection& db) {
  auto exists = db::table_exists(db, "schema_version");
  if (!exists) return fail(std::move(exists).error());
  if (!*exists) return fail(db::DbError::invalid_query());
  return db::read_schema_version(db);
}

db::DbResult<bool> sessions_has_column(db::Connection& db, std::string_view column) {
  auto stmt = db.prepare("SELECT name FROM pragma_table_info('sessions')");
  if (!stmt) return fail(std::move(stmt).error());
  bool found = false;
  auto read = db::for_each_row(*stmt, [&](const db::Statement& row) -> db::DbStatus {
    auto name = row.optional_text(0);
    if (!name) return fail(std::move(name).error());
    if (*name && **name == column) found = true;
    return db::db_ok();
  });
  if (!read) return fail(std::move(read).error());
  return found;
}

// Only NULL is left out; an empty text would still count.
db::DbResult<std::int64_t> count_recording_sessions(db::Connection& db) {
  auto stmt = db.prepare("SELECT COUNT(*) FROM sessions WHERE recording_path IS NOT NULL");
  if (!stmt) return fail(std::move(stmt).error());
  auto row = stmt->step();
  if (!row) return fail(std::move(row).error());
  if (!*row) return fail(db::DbError::no_rows());
  return stmt->integer(0);
}

// Fills in only what the database itself can tell. The dashboards, tracks, versions and settings
// of the result are not touched here.
db::DbResult<BackupCounts> count_backup_database(const std::filesystem::path& path) {
  auto db = open_backup_database(path);
  if (!db) return fail(std::move(db).error());
  BackupCounts counts;
  auto sessions = count_table_rows(*db, "sessions");
  if (!sessions) return fail(std::move(sessions).error());
  auto laps = count_table_rows(*db, "stored_laps");
  if (!laps) return fail(std::move(laps).error());
  auto references = count_optional_table(*db, "saved_reference_laps");
  if (!references) return fail(std::move(references).error());
  auto setups = count_optional_table(*db, "setup_library");
  if (!setups) return fail(std::move(setups).error());
  auto events = count_optional_table(*db, "session_events");
  if (!events) return fail(std::move(events).error());
  counts.sessions = non_negative(*sessions);
  counts.laps = non_negative(*laps);
  counts.references = non_negative(*references);
  counts.setups = non_negative(*setups);
  counts.events = non_negative(*events);
  // A count that fails (no recording_path column in a very old file) is no recordings.
  auto recordings = count_recording_sessions(*db);
  counts.recordings = recordings ? non_negative(*recordings) : 0;
  return counts;
}

// The column check comes first because it also finds a missing table, which then gets a text of
// its own instead of SQLite's prepare error.
Result<std::map<std::string, BackupSessionIdentity>> list_backup_sessions(db::Connection& db) {
  auto has_id = sessions_has_column(db, "id");
  if (!has_id) return fail(db::sql_error_text(std::move(has_id).error()));
  if (!*has_id) return fail("backup database sessions table is missing");
  auto stmt = db.prepare("SELECT id,started_ms,source,car_code FROM sessions");
  if (!stmt) return fail(db::sql_error_text(std::move(stmt).error()));
  std::map<std::string, BackupSessionIdentity> sessions;
  auto read = db::for_each_row(*stmt, [&](const db::Statement& row) -> db::DbStatus {
    auto id = row.text(0);
    if (!id) return fail(std::move(id).error());
    auto started = row.integer(1);
    if (!started) return fail(std::move(started).error());
    auto source = row.text(2);
    if (!source) return fail(std::move(source).error());
    auto car = row.int32(3);
    if (!car) return fail(std::move(car).error());
    // Should an id come up twice, the row read last replaces the earlier one.
    sessions[std::move(*id)] = BackupSessionIdentity{*started, std::move(*source), *car};
    return db::db_ok();
  });
  if (!read) return fail(db::sql_error_text(std::move(read).error()));
  return sessions;
}

}  // namespace varnell_core::storage::backup
