#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "storage/db/paths.h"
#include "storage/db/sqlite.h"

// "gt7.db": opening and configuring a connection, the schema of version 9 and the upgrade
// of older files (after a safety copy beside them).
namespace varnell_core::storage::db {

inline constexpr std::int64_t kSchemaVersion = 9;
inline constexpr std::string_view kDatabaseFileName = "gt7.db";
// The refusal of a database file (or its -wal or -shm) with more than one name or that is
// not a regular file, followed by its path.
inline constexpr std::string_view kOtherLinks = "database file has other links: ";

// One open connection to a session database, configured by open_database: foreign keys
// on, 5000 ms busy timeout, WAL journal, schema at version 9. Owns nothing else; dropping
// it closes the connection. Used by one thread at a time, never shared between threads
// (opened without SQLite's own mutex).
class SessionDatabase : public Connection {
 public:
  SessionDatabase(SessionDatabase&&) noexcept = default;
  SessionDatabase& operator=(SessionDatabase&&) noexcept = default;

 private:
  friend struct Opener;
  explicit SessionDatabase(Connection connection) : Connection(std::move(connection)) {}
};

// What an open did to the file.
struct OpenReport {
  // The version an older file had before this open upgraded it (0 without a version
  // table); none for a new file and for a current one.
  std::optional<std::int64_t> upgraded_from;
  // The pre-upgrade copy this open wrote ("pre-v9-<uuid>.db" beside the database), or the
  // one an earlier failed upgrade of the same content wrote (then `safety_copy_reused`).
  std::optional<std::filesystem::path> safety_copy;
  bool safety_copy_reused = false;
};

struct OpenedDatabase {
  SessionDatabase database;
  OpenReport report;
};

// Opens or creates the file at `path`, configures the connection and brings the schema to
// version 9: in order, open (read-write, create, URI names, no mutex), foreign keys on,
// the varnell_lower function (unicode_lower.h), busy timeout 5000 ms, read the version
// and refuse a newer file (left untouched, "Query is not read-only"), journal mode WAL,
// then the upgrade of an older file (after the safety copy when it holds sessions). A
// relative path is made absolute first, so that no path is ever read as a "file:" URI; a
// path that is a symbolic link is refused with SQLite's text (SQLITE_OPEN_NOFOLLOW). The
// upgrade runs under the lock of the file's folder
// (util/data_dir_lock.h; its timeout text as a busy error), which re-reads the version, so
// processes opening one old file upgrade it once. The safety copy takes the source's
// modification time; an open that finds a "pre-v9-*.db" with the source's time (an earlier
// upgrade of this content failed) reuses it instead of writing another, and logs a note.
DbResult<OpenedDatabase> open_database_reporting(const std::filesystem::path& path);
DbResult<SessionDatabase> open_database(const std::filesystem::path& path);

// "gt7.db" in the data directory, through open_database. Every request that touches the
// database opens its own connection this way.
DbResult<SessionDatabase> open_database_in(const std::filesystem::path& data_dir);
DbResult<OpenedDatabase> open_database_in_reporting(const std::filesystem::path& data_dir);

// True when the file has a table of exactly that name (the name is bound).
DbResult<bool> table_exists(Connection& db, std::string_view name);
// The highest version in schema_version; 0 for an empty table.
DbResult<std::int64_t> read_schema_version(Connection& db);
// Leaves exactly one row holding `version`.
DbStatus write_schema_version(Connection& db, std::int64_t version);
// A consistent copy of the whole database in a new file ("VACUUM INTO ?1").
DbStatus vacuum_into(Connection& db, const std::filesystem::path& path);
// The upgrade to version 9, in one transaction; any error rolls all of it back.
DbStatus migrate_schema(Connection& db);

// The name of a pre-upgrade copy: "pre-v9-" + a new random UUID v4 + ".db".
std::string safety_copy_name();

}  // namespace varnell_core::storage::db
