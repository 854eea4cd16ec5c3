#include "storage/db/session_database.h"

#include <sqlite3.h>

#include <system_error>

#include "util/uuid.h"

namespace varnell_core::storage::db {

// read-write | create | URI names | no mutex: 0x8046.
static_assert((SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
               SQLITE_OPEN_NOMUTEX) == 0x8046);

struct Opener {
  static SessionDatabase adopt(Connection connection) {
    return SessionDatabase(std::move(connection));
  }
};

namespace {

constexpr int kOpenFlags =
    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
constexpr int kBusyTimeoutMs = 5000;

// Runs a pragma whose answer rows are not needed.
DbStatus pragma(Connection& db, const char* sql) {
  auto stmt = db.prepare(sql);
  if (!stmt) return fail(std::move(stmt).error());
  return stmt->run();
}

DbResult<std::int64_t> single_integer(Connection& db, std::string_view sql) {
  auto stmt = db.prepare(sql);
  if (!stmt) return fail(std::move(stmt).error());
  auto row = stmt->step();
  if (!row) return fail(std::move(row).error());
  if (!*row) return fail(DbError::no_rows());
  return stmt->integer(0);
}

}  // namespace

DbResult<bool> table_exists(Connection& db, std::string_view name) {
  auto stmt =
      db.prepare("SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1)");
  if (!stmt) return fail(std::move(stmt).error());
  if (auto b = stmt->bind(1, name); !b) return fail(std::move(b).error());
  auto row = stmt->step();
  if (!row) return fail(std::move(row).error());
  if (!*row) return fail(DbError::no_rows());
  return stmt->flag(0);
}

DbResult<std::int64_t> read_schema_version(Connection& db) {
  return single_integer(db, "SELECT COALESCE(MAX(version),0) FROM schema_version");
}

DbStatus write_schema_version(Connection& db, std::int64_t version) {
  if (auto s = db.execute("DELETE FROM schema_version"); !s) return s;
  return db.execute("INSERT INTO schema_version (version) VALUES (?1)", version);
}

DbStatus vacuum_into(Connection& db, const std::filesystem::path& path) {
  return db.execute("VACUUM INTO ?1", path_text(path));
}

std::string safety_copy_name() {
  return "pre-v" + std::to_string(kSchemaVersion) + "-" + util::new_uuid_v4() + ".db";
}

DbResult<OpenedDatabase> open_database_reporting(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::path file = std::filesystem::absolute(path, ec);
  if (ec) file = path;
  auto opened = Connection::open(file, kOpenFlags);
  if (!opened) return fail(std::move(opened).error());
  Connection& db = *opened;

  if (auto s = pragma(db, "PRAGMA foreign_keys=ON"); !s) return fail(std::move(s).error());
  if (auto s = db.set_busy_timeout(kBusyTimeoutMs); !s) return fail(std::move(s).error());

  // The version is read before the journal mode changes: a newer file must stay untouched
  // (switching it to WAL would rewrite its header and create -wal and -shm files).
  auto has_version = table_exists(db, "schema_version");
  if (!has_version) return fail(std::move(has_version).error());
  std::int64_t version = 0;
  if (*has_version) {
    auto v = read_schema_version(db);
    if (!v) return fail(std::move(v).error());
    version = *v;
    if (version > kSchemaVersion) return fail(DbError::invalid_query());
  }

  if (auto s = pragma(db, "PRAGMA journal_mode=WAL"); !s) return fail(std::move(s).error());

  OpenReport report;
  if (!*has_version || version < kSchemaVersion) {
    auto has_sessions = table_exists(db, "sessions");
    if (!has_sessions) return fail(std::move(has_sessions).error());
    if (*has_version || *has_sessions) report.upgraded_from = version;
    if (*has_sessions) {
      const auto copy = file.parent_path() / safety_copy_name();
      if (auto s = vacuum_into(db, copy); !s) return fail(std::move(s).error());
      report.safety_copy = copy;
    }
    if (auto s = migrate_schema(db); !s) return fail(std::move(s).error());
  }
  return OpenedDatabase{Opener::adopt(std::move(*opened)), std::move(report)};
}

DbResult<SessionDatabase> open_database(const std::filesystem::path& path) {
  auto opened = open_database_reporting(path);
  if (!opened) return fail(std::move(opened).error());
  return std::move(opened->database);
}

Result<OpenedDatabase> open_database_in_reporting(const std::filesystem::path& data_dir) {
  auto opened = open_database_reporting(data_dir / kDatabaseFileName);
  if (!opened) return fail(sql_error_text(std::move(opened).error()));
  return std::move(*opened);
}

Result<SessionDatabase> open_database_in(const std::filesystem::path& data_dir) {
  auto opened = open_database(data_dir / kDatabaseFileName);
  if (!opened) return fail(sql_error_text(std::move(opened).error()));
  return std::move(*opened);
}

}  // namespace varnell_core::storage::db
