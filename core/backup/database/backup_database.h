#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "base/result.h"
#include "storage/db/sqlite.h"

// A backup's copy of "gt7.db" is hostile input: it is opened read-only, never migrated and
// never written, and only fixed table and column names are ever written into its SQL.
namespace varnell_core::backup::database {

// The item counts of a backup archive, in the manifest's field order. The database fills
// the first six; the archive writer fills the rest.
struct BackupCounts {
  std::uint64_t setups = 0;
  std::uint64_t sessions = 0;
  std::uint64_t laps = 0;
  std::uint64_t references = 0;
  std::uint64_t events = 0;
  std::uint64_t recordings = 0;
  std::uint64_t dashboards = 0;
  std::uint64_t tracks = 0;
  std::uint64_t versions = 0;
  bool settings = false;

  bool operator==(const BackupCounts&) const = default;
};

// What makes two session rows the same recorded session across databases.
struct BackupSessionIdentity {
  std::int64_t started_ms = 0;
  std::string source;
  std::int32_t car_code = 0;

  bool operator==(const BackupSessionIdentity&) const = default;
};

// The largest value the program itself stores in "gt7.db" (a trace blob of the longest lap
// is about 21 MB): SQLite refuses a longer one of a backup with "string or blob too big".
inline constexpr std::int64_t kMaxBackupValueBytes = 24 << 20;
// What one reading of a backup (a validation, a listing, a merge: every statement of its
// connection together) may cost, in SQLite's virtual-machine steps: a base and a share per
// byte of the file (counted up to 1 GiB). Reading every row the program wrote, the integrity
// check included, costs a few steps per byte (rows of tens of bytes, tens of steps each);
// the whole budget is a second or less for a file of 1 MB.
inline constexpr std::int64_t kBackupStepBase = 50'000'000;
inline constexpr std::int64_t kBackupStepsPerByte = 32;
std::int64_t backup_read_steps(std::uintmax_t file_bytes);

inline constexpr std::string_view kMissingTable = "backup database is missing table ";

// Opens a backup's database read-only (no create, no URI names, no mutex) with query_only
// on; no migration, no other pragma. trusted_schema stays at SQLite's default: with it off,
// the expression index over json_extract() of the current schema makes every statement fail.
// Anything but a regular file is refused before SQLite opens it (a FIFO would block); values
// are limited to kMaxBackupValueBytes and the connection's work to backup_read_steps of the
// file's size.
storage::db::DbResult<storage::db::Connection> open_backup_database(
    const std::filesystem::path& path);

// The structure every reader of a backup checks before reading rows: each table the backup
// code reads, when present, is a real table (no view, no virtual table: kMissingTable +
// name) without generated or hidden columns ("backup database is missing <table>.<column>").
storage::db::DbStatus check_backup_structure(storage::db::Connection& db);

// The highest version in schema_version, 0 for an empty table; without the table the
// invalid-query error ("Query is not read-only").
storage::db::DbResult<std::int64_t> backup_schema_version(storage::db::Connection& db);

// The column names of a table (the name comes from this code); none without the table.
storage::db::DbResult<std::set<std::string>> table_columns(storage::db::Connection& db,
                                                           const char* table);

// Whether `sessions` exists and has a column of exactly this name.
storage::db::DbResult<bool> sessions_has_column(storage::db::Connection& db,
                                                std::string_view column);

// Sessions whose recording_path is not NULL.
storage::db::DbResult<std::int64_t> count_recording_sessions(storage::db::Connection& db);

// The six database counts of the file (the others left at zero and false), after the checks
// of check_backup_structure (its text as the error's message).
storage::db::DbResult<BackupCounts> count_backup_database(const std::filesystem::path& path);

// Columns 0 to 4 of "SELECT lap_id,lap,time_ms,valid,data,... FROM stored_laps ...".
struct BackupLapRow {
  std::string lap_id;
  std::int64_t lap = 0;
  double time_ms = 0;
  bool valid = false;
  std::string data;
};
storage::db::DbResult<BackupLapRow> read_backup_lap_row(const storage::db::Statement& row);

// One row of "SELECT event_id,at_ms,data FROM session_events ...".
struct BackupEventRow {
  std::string event_id;
  std::int64_t at_ms = 0;
  std::string data;
};
storage::db::DbResult<BackupEventRow> read_backup_event_row(const storage::db::Statement& row);

// Every session's identity by id; "backup database sessions table is missing" when
// `sessions` has no id column.
storage::db::DbResult<std::map<std::string, BackupSessionIdentity>> list_backup_sessions(
    storage::db::Connection& db);

}  // namespace varnell_core::backup::database
