#include "backup/database/backup_database.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <system_error>

#include "storage/db/row_reader.h"
#include "storage/db/session_database.h"
#include "util/regular_file.h"

namespace varnell_core::backup::database {

namespace {

// Table names written into statements come from this code only.
storage::db::DbResult<std::int64_t> count_table_rows(storage::db::Connection& db,
                                                     const char* table) {
  VARNELL_ASSIGN_OR_RETURN(auto stmt, db.prepare(std::string("SELECT COUNT(*) FROM ") + table));
  VARNELL_ASSIGN_OR_RETURN(auto row, stmt.step());
  if (!row) return fail(storage::db::DbError::no_rows());
  return stmt.integer(0);
}

// The rows of a table that may be missing in older schemas: 0 without it.
storage::db::DbResult<std::int64_t> count_optional_table(storage::db::Connection& db,
                                                         const char* table) {
  VARNELL_ASSIGN_OR_RETURN(auto exists, storage::db::table_exists(db, table));
  if (!exists) return std::int64_t{0};
  return count_table_rows(db, table);
}

std::uint64_t non_negative(std::int64_t value) {
  return value > 0 ? static_cast<std::uint64_t>(value) : 0;
}

// An error of this code's own checks, with SQLite's code for what kind of fault it is.
storage::db::DbError check_error(int code, std::string text) {
  storage::db::DbError e;
  e.code = code;
  e.extended_code = code;
  e.message = std::move(text);
  return e;
}

// Every table the backup code reads, the two that every backup has first.
constexpr std::array<const char*, 8> kReadTables{
    "sessions",       "stored_laps",    "schema_version", "saved_reference_laps",
    "session_events", "session_setups", "setup_library",  "session_observations"};

// The schema entry of a name (names compare as SQLite resolves them: without case).
struct SchemaEntry {
  std::string type;
  std::string sql;
};

// A statement the structure check runs once per table: prepared at its first use (so that a
// failing prepare fails where it always did), then reset and bound again for each table. Its
// step count starts from 0 each time, so the file's step budget is charged as before.
storage::db::DbResult<storage::db::Statement*> statement_for(
    storage::db::Connection& db, std::optional<storage::db::Statement>& slot, std::string_view sql,
    const char* table) {
  if (!slot) {
    VARNELL_ASSIGN_OR_RETURN(auto stmt, db.prepare(sql));
    slot.emplace(std::move(stmt));
  } else {
    slot->reset_as_prepared();
  }
  VARNELL_TRY(slot->bind(1, std::string_view(table)));
  return &*slot;
}

storage::db::DbResult<std::optional<SchemaEntry>> schema_entry(
    storage::db::Connection& db, std::optional<storage::db::Statement>& slot, const char* name) {
  VARNELL_ASSIGN_OR_RETURN(
      auto* stmt,
      statement_for(
          db, slot,
          "SELECT type,COALESCE(sql,'') FROM sqlite_schema WHERE name=?1 COLLATE NOCASE LIMIT 1",
          name));
  VARNELL_ASSIGN_OR_RETURN(auto row, stmt->step());
  if (!row) return std::optional<SchemaEntry>();
  VARNELL_ASSIGN_OR_RETURN(auto type, stmt->text(0));
  VARNELL_ASSIGN_OR_RETURN(auto sql, stmt->text(1));
  stmt->reset();
  return std::optional<SchemaEntry>(SchemaEntry{std::move(type), std::move(sql)});
}

// The first generated or hidden column of a table, if any.
storage::db::DbResult<std::optional<std::string>> computed_column(
    storage::db::Connection& db, std::optional<storage::db::Statement>& slot, const char* table) {
  VARNELL_ASSIGN_OR_RETURN(
      auto* stmt,
      statement_for(db, slot, "SELECT name FROM pragma_table_xinfo(?1) WHERE hidden<>0 LIMIT 1",
                    table));
  VARNELL_ASSIGN_OR_RETURN(auto row, stmt->step());
  if (!row) return std::optional<std::string>();
  VARNELL_ASSIGN_OR_RETURN(auto name, stmt->optional_text(0));
  stmt->reset();
  return std::optional<std::string>(name.value_or(""));
}

bool starts_without_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

storage::db::DbStatus check_backup_structure(storage::db::Connection& db) {
  std::optional<storage::db::Statement> entries;
  std::optional<storage::db::Statement> computed;
  for (const char* table : kReadTables) {
    VARNELL_ASSIGN_OR_RETURN(auto entry, schema_entry(db, entries, table));
    if (!entry) continue;  // a missing table is each reader's own concern
    // A view or a virtual table runs code of the file's choosing on every read.
    if ((entry)->type != "table" || !starts_without_case((entry)->sql, "create table"))
      return fail(storage::db::DbError::refused(std::string(kMissingTable) + table));
    VARNELL_ASSIGN_OR_RETURN(auto column, computed_column(db, computed, table));
    if (column)
      return fail(storage::db::DbError::refused("backup database is missing " + std::string(table) +
                                                "." + *column));
  }
  return Unit{};
}

storage::db::DbResult<storage::db::Connection> open_backup_database(
    const std::filesystem::path& path) {
  // A FIFO at the name would block SQLite's open() until a writer came.
  if (auto regular = util::refuse_special_file(path); !regular)
    return fail(check_error(SQLITE_CANTOPEN, std::move(regular).error()));
  // An absolute path, so that nothing in it is read as a "file:" URI.
  VARNELL_ASSIGN_OR_RETURN(
      auto opened, storage::db::Connection::open(std::filesystem::absolute(path),
                                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX));
  sqlite3_limit(opened.handle(), SQLITE_LIMIT_LENGTH, static_cast<int>(kMaxBackupValueBytes));
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  opened.limit_statement_steps(backup_read_steps(ec ? 0 : size));
  VARNELL_ASSIGN_OR_RETURN(auto stmt, opened.prepare("PRAGMA query_only=ON"));
  VARNELL_TRY(stmt.run());
  return opened;
}

storage::db::DbResult<std::int64_t> backup_schema_version(storage::db::Connection& db) {
  VARNELL_ASSIGN_OR_RETURN(auto exists, storage::db::table_exists(db, "schema_version"));
  if (!exists) return fail(storage::db::DbError::invalid_query());
  return storage::db::read_schema_version(db);
}

storage::db::DbResult<std::set<std::string>> table_columns(storage::db::Connection& db,
                                                           const char* table) {
  VARNELL_ASSIGN_OR_RETURN(
      auto stmt, db.prepare(std::string("SELECT name FROM pragma_table_info('") + table + "')"));
  std::set<std::string> names;
  VARNELL_TRY(storage::db::for_each_row(
      stmt, [&](const storage::db::Statement& row) -> storage::db::DbStatus {
        VARNELL_ASSIGN_OR_RETURN(auto name, row.optional_text(0));
        if (name) names.insert(std::move(*name));
        return storage::db::db_ok();
      }));
  return names;
}

storage::db::DbResult<bool> sessions_has_column(storage::db::Connection& db,
                                                std::string_view column) {
  VARNELL_ASSIGN_OR_RETURN(auto names, table_columns(db, "sessions"));
  return names.contains(std::string(column));
}

storage::db::DbResult<BackupLapRow> read_backup_lap_row(const storage::db::Statement& row) {
  BackupLapRow r;
  VARNELL_TRY(storage::db::read_columns(row, 0, r.lap_id, r.lap, r.time_ms, r.valid, r.data));
  return r;
}

storage::db::DbResult<BackupEventRow> read_backup_event_row(const storage::db::Statement& row) {
  BackupEventRow r;
  VARNELL_TRY(storage::db::read_columns(row, 0, r.event_id, r.at_ms, r.data));
  return r;
}

storage::db::DbResult<std::int64_t> count_recording_sessions(storage::db::Connection& db) {
  VARNELL_ASSIGN_OR_RETURN(
      auto stmt, db.prepare("SELECT COUNT(*) FROM sessions WHERE recording_path IS NOT NULL"));
  VARNELL_ASSIGN_OR_RETURN(auto row, stmt.step());
  if (!row) return fail(storage::db::DbError::no_rows());
  return stmt.integer(0);
}

storage::db::DbResult<BackupCounts> count_backup_database(const std::filesystem::path& path) {
  VARNELL_ASSIGN_OR_RETURN(auto db, open_backup_database(path));
  // A view in a table's place would spend the whole step budget on each count.
  if (auto structure = check_backup_structure(db); !structure)
    return fail(check_error(SQLITE_CORRUPT, std::move(structure).error().message));
  BackupCounts counts;
  VARNELL_ASSIGN_OR_RETURN(auto sessions, count_table_rows(db, "sessions"));
  VARNELL_ASSIGN_OR_RETURN(auto laps, count_table_rows(db, "stored_laps"));
  VARNELL_ASSIGN_OR_RETURN(auto references, count_optional_table(db, "saved_reference_laps"));
  VARNELL_ASSIGN_OR_RETURN(auto setups, count_optional_table(db, "setup_library"));
  VARNELL_ASSIGN_OR_RETURN(auto events, count_optional_table(db, "session_events"));
  counts.sessions = non_negative(sessions);
  counts.laps = non_negative(laps);
  counts.references = non_negative(references);
  counts.setups = non_negative(setups);
  counts.events = non_negative(events);
  // A count that fails (no recording_path column in a very old file) is no recordings.
  auto recordings = count_recording_sessions(db);
  counts.recordings = recordings ? non_negative(*recordings) : 0;
  return counts;
}

std::int64_t backup_read_steps(std::uintmax_t file_bytes) {
  constexpr std::uintmax_t kMaxCounted = std::uintmax_t{1} << 30;
  return kBackupStepBase +
         kBackupStepsPerByte * static_cast<std::int64_t>(std::min(file_bytes, kMaxCounted));
}

storage::db::DbResult<std::map<std::string, BackupSessionIdentity>> list_backup_sessions(
    storage::db::Connection& db) {
  VARNELL_TRY(check_backup_structure(db));
  VARNELL_ASSIGN_OR_RETURN(auto has_id, sessions_has_column(db, "id"));
  if (!has_id)
    return fail(storage::db::DbError::refused("backup database sessions table is missing"));
  VARNELL_ASSIGN_OR_RETURN(auto stmt,
                           db.prepare("SELECT id,started_ms,source,car_code FROM sessions"));
  std::map<std::string, BackupSessionIdentity> sessions;
  VARNELL_TRY(storage::db::for_each_row(
      stmt, [&](const storage::db::Statement& row) -> storage::db::DbStatus {
        VARNELL_ASSIGN_OR_RETURN(auto id, row.text(0));
        VARNELL_ASSIGN_OR_RETURN(auto started, row.integer(1));
        VARNELL_ASSIGN_OR_RETURN(auto source, row.text(2));
        VARNELL_ASSIGN_OR_RETURN(auto car, row.int32(3));
        sessions[std::move(id)] = BackupSessionIdentity{started, std::move(source), car};
        return storage::db::db_ok();
      }));
  return sessions;
}

}  // namespace varnell_core::backup::database
