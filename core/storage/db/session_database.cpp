#include "storage/db/session_database.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <system_error>

#include "log/log.h"
#include "storage/db/unicode_lower.h"
#include "util/data_dir_lock.h"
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

// A database path that is a symbolic link is refused by SQLite itself: our tables and the
// WAL switch never land in another program's file.
constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI |
                           SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
constexpr int kBusyTimeoutMs = 5000;
constexpr std::string_view kLogTarget = "varnell_core::storage::db";

// Runs a pragma whose answer rows are not needed.
DbStatus pragma(Connection& db, const char* sql) {
  VARNELL_ASSIGN_OR_RETURN(auto stmt, db.prepare(sql));
  return stmt.run();
}

DbResult<std::int64_t> single_integer(Connection& db, std::string_view sql) {
  VARNELL_ASSIGN_OR_RETURN(auto stmt, db.prepare(sql));
  VARNELL_ASSIGN_OR_RETURN(auto row, stmt.step());
  if (!row) return fail(DbError::no_rows());
  return stmt.integer(0);
}

struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t mtime_s = 0;
  long mtime_ns = 0;
};

std::optional<FileStamp> stamp_of(const std::filesystem::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileStamp{static_cast<std::uint64_t>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec};
}

// A copy written by an earlier open of the same content: its modification time was set to
// the source's, to the nanosecond. Sizes are not compared: VACUUM INTO compacts, so a copy
// is smaller than its source whenever the source has free pages.
std::optional<std::filesystem::path> earlier_copy(const std::filesystem::path& folder,
                                                  const FileStamp& source) {
  std::error_code ec;
  const std::string prefix = "pre-v" + std::to_string(kSchemaVersion) + "-";
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with(prefix) || !name.ends_with(".db")) continue;
    const auto copy = stamp_of(entry.path());
    if (copy && copy->size > 0 && copy->mtime_s == source.mtime_s &&
        copy->mtime_ns == source.mtime_ns)
      return entry.path();
  }
  return std::nullopt;
}

// The copy carries the source's modification time, which marks it as the copy of that content.
void stamp_copy(const std::filesystem::path& copy, const FileStamp& source) {
  const struct timespec times[2] = {{0, UTIME_NOW}, {source.mtime_s, source.mtime_ns}};
  if (::utimensat(AT_FDCWD, copy.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
    log::warn(kLogTarget, "could not stamp the safety copy " + copy.string());
}

// At most one safety copy per content of the source: an upgrade that fails on every open
// (a lap it cannot convert) reuses the copy the first attempt made instead of filling the
// disk with new ones.
DbResult<std::filesystem::path> safety_copy(Connection& db, const std::filesystem::path& file,
                                            bool& reused) {
  const auto source = stamp_of(file);
  if (source) {
    if (auto earlier = earlier_copy(file.parent_path(), *source)) {
      log::info(kLogTarget, "an earlier upgrade of " + file.filename().string() +
                                " failed; its safety copy " + earlier->filename().string() +
                                " is kept and no new one is made");
      reused = true;
      return *earlier;
    }
  }
  const auto copy = file.parent_path() / safety_copy_name();
  VARNELL_TRY(vacuum_into(db, copy));
  if (source) stamp_copy(copy, *source);
  return copy;
}

struct Version {
  bool has_table = false;
  std::int64_t number = 0;
};

DbResult<Version> version_of(Connection& db) {
  VARNELL_ASSIGN_OR_RETURN(auto has_version, table_exists(db, "schema_version"));
  Version v{has_version, 0};
  if (v.has_table) {
    VARNELL_ASSIGN_OR_RETURN(auto n, read_schema_version(db));
    v.number = n;
  }
  return v;
}

DbError lock_error(std::string text) {
  DbError e;
  e.code = SQLITE_BUSY;
  e.extended_code = SQLITE_BUSY;
  e.message = std::move(text);
  return e;
}

// A "gt7.db" (or its -wal or -shm) that is also another name of some other file, or no plain
// file at all: opening it would add our tables to, and switch to WAL, whatever it is.
std::optional<DbError> foreign_database_file(const std::filesystem::path& file) {
  for (const char* suffix : {"", "-wal", "-shm"}) {
    const std::filesystem::path path = file.string() + suffix;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;  // missing: SQLite creates it
    if (S_ISLNK(st.st_mode)) continue;              // SQLite's own refusal of links answers
    if (!S_ISREG(st.st_mode) || st.st_nlink > 1) {
      DbError e;
      e.code = SQLITE_CANTOPEN;
      e.extended_code = SQLITE_CANTOPEN;
      e.message = std::string(kOtherLinks) + path.string();
      return e;
    }
  }
  return std::nullopt;
}

// A file nobody has configured yet, in a folder that exists (SQLite creates no folder, and
// neither does this): missing, or empty as SQLite leaves it before its first write.
bool is_fresh_database_file(const std::filesystem::path& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) == 0) return S_ISREG(st.st_mode) && st.st_size == 0;
  return errno == ENOENT && ::stat(file.parent_path().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

DbResult<bool> table_exists(Connection& db, std::string_view name) {
  VARNELL_ASSIGN_OR_RETURN(
      auto stmt,
      db.prepare("SELECT EXISTS(SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1)"));
  VARNELL_TRY(stmt.bind(1, name));
  VARNELL_ASSIGN_OR_RETURN(auto row, stmt.step());
  if (!row) return fail(DbError::no_rows());
  return stmt.flag(0);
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
  if (auto foreign = foreign_database_file(file)) return fail(std::move(*foreign));

  // A second process creating the same new file at once waits here for the first to have
  // created and configured it; the busy time-out is set before anything can meet a lock.
  std::optional<util::DataDirLock> held;  // until the file is configured and up to date
  if (is_fresh_database_file(file)) {
    auto directory = util::lock_data_dir(file.parent_path());
    if (!directory) return fail(lock_error(std::move(directory).error()));
    held.emplace(std::move(*directory));
  }
  VARNELL_ASSIGN_OR_RETURN(auto opened, Connection::open(file, kOpenFlags));
  Connection& db = opened;
  VARNELL_TRY(db.set_busy_timeout(kBusyTimeoutMs));

  VARNELL_TRY(pragma(db, "PRAGMA foreign_keys=ON"));
  VARNELL_TRY(register_unicode_lower(db));

  // The version is read before the journal mode changes: a newer file must stay untouched
  // (switching it to WAL would rewrite its header and create -wal and -shm files).
  VARNELL_ASSIGN_OR_RETURN(auto version, version_of(db));
  if (version.number > kSchemaVersion) return fail(DbError::invalid_query());

  if (!held && (!version.has_table || version.number < kSchemaVersion)) {
    // Other processes opening the same old file wait here, then find it upgraded (or reuse
    // the copy of a failed attempt).
    auto directory = util::lock_data_dir(file.parent_path());
    if (!directory) return fail(lock_error(std::move(directory).error()));
    held.emplace(std::move(*directory));
    VARNELL_ASSIGN_OR_RETURN(version, version_of(db));
  }

  VARNELL_TRY(pragma(db, "PRAGMA journal_mode=WAL"));

  OpenReport report;
  if (!version.has_table || version.number < kSchemaVersion) {
    VARNELL_ASSIGN_OR_RETURN(auto has_sessions, table_exists(db, "sessions"));
    if (version.has_table || has_sessions) report.upgraded_from = version.number;
    if (has_sessions) {
      VARNELL_ASSIGN_OR_RETURN(auto copy, safety_copy(db, file, report.safety_copy_reused));
      report.safety_copy = std::move(copy);
    }
    VARNELL_TRY(migrate_schema(db));
  }
  return OpenedDatabase{Opener::adopt(std::move(opened)), std::move(report)};
}

DbResult<SessionDatabase> open_database(const std::filesystem::path& path) {
  VARNELL_ASSIGN_OR_RETURN(auto opened, open_database_reporting(path));
  return std::move(opened.database);
}

DbResult<OpenedDatabase> open_database_in_reporting(const std::filesystem::path& data_dir) {
  return open_database_reporting(data_dir / kDatabaseFileName);
}

DbResult<SessionDatabase> open_database_in(const std::filesystem::path& data_dir) {
  return open_database(data_dir / kDatabaseFileName);
}

}  // namespace varnell_core::storage::db
