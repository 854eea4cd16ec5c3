#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "storage/db/sqlite.h"

// Helpers for the database tests: raw connections for fixtures and for looking at a file
// the way an outside reader would.
namespace varnell_test::db {

namespace sdb = varnell_core::storage::db;

// A plain connection with none of the program's configuration (fixtures, inspection).
inline sdb::Connection raw_open(const std::filesystem::path& path) {
  auto c = sdb::Connection::open(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  if (!c) throw std::runtime_error(c.error().message);
  return std::move(*c);
}

inline void exec(sdb::Connection& c, const char* sql) {
  if (auto s = c.execute_batch(sql); !s) throw std::runtime_error(s.error().message + ": " + sql);
}

// The rows of a query, each row's columns as text ("NULL" for NULL) joined by '|'.
inline std::vector<std::string> rows(sdb::Connection& c, const std::string& sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(c.handle(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
    throw std::runtime_error(std::string(sqlite3_errmsg(c.handle())) + ": " + sql);
  std::vector<std::string> out;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    std::string line;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      if (i) line += '|';
      const auto* t = sqlite3_column_text(stmt, i);
      line += t ? reinterpret_cast<const char*>(t) : "NULL";
    }
    out.push_back(line);
  }
  sqlite3_finalize(stmt);
  return out;
}

inline std::string one(sdb::Connection& c, const std::string& sql) {
  auto r = rows(c, sql);
  if (r.size() != 1) throw std::runtime_error("expected one row: " + sql);
  return r[0];
}

// The files of a folder, by name.
inline std::vector<std::string> file_names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The sessions table of the oldest releases: its first nine columns.
constexpr const char* kSessionsV1 = R"sql(
  CREATE TABLE sessions (id TEXT PRIMARY KEY, started_ms INTEGER NOT NULL, ended_ms INTEGER,
    car_code INTEGER NOT NULL DEFAULT 0, car_name TEXT NOT NULL DEFAULT '', category TEXT,
    track_name TEXT NOT NULL DEFAULT 'Unknown Track', source TEXT NOT NULL DEFAULT 'live',
    recording_path TEXT);
)sql";

// A pre-upgrade copy's name: "pre-v9-" + a UUID v4 + ".db".
inline const std::regex kSafetyCopy(
    "pre-v9-[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\.db");

// A file of an older release: sessions without the later columns, laps in the legacy
// tables (two laps of one session, one lap of a session that has no row, one lap
// without a session), and no schema_version table.
inline void write_legacy_fixture(const std::filesystem::path& path) {
  auto c = raw_open(path);
  exec(c, kSessionsV1);
  exec(c, R"sql(
    CREATE TABLE laps (session_id TEXT, lap INTEGER, time_ms REAL, valid INTEGER, data TEXT);
    CREATE TABLE lap_samples (session_id TEXT, lap INTEGER, time_ms REAL, samples BLOB);
    CREATE TABLE lap_traces (session_id TEXT, lap INTEGER, time_ms REAL, trace BLOB, analysis TEXT);
    INSERT INTO sessions (id, started_ms, ended_ms, car_code, car_name, track_name)
      VALUES ('s-closed', 1000, 5000, 24, 'Old Car', 'Old Track'),
             ('s-open', 2000, NULL, 0, '', 'Unknown Track');
    INSERT INTO laps VALUES ('s-closed', 3, 812, 1, '{"number":3,"timeMs":812.0}'),
                            ('s-closed', 3, 812.5, 0, '{"number":3,"timeMs":812.5}'),
                            ('s-orphan', 1, 90000.25, 1, '{"number":1}'),
                            (NULL, 2, 100, 1, '{}');
    INSERT INTO lap_samples VALUES ('s-closed', 3, 812, x'0102');
    INSERT INTO lap_traces VALUES ('s-closed', 3, 812.5, x'0304', '{"zones":[]}');
  )sql");
}

// A file of a later release (version 10) in rollback-journal mode.
inline void write_newer_fixture(const std::filesystem::path& path) {
  auto c = raw_open(path);
  exec(c, R"sql(
    CREATE TABLE schema_version (version INTEGER NOT NULL);
    INSERT INTO schema_version VALUES (10);
    CREATE TABLE sessions (id TEXT PRIMARY KEY, started_ms INTEGER NOT NULL);
    INSERT INTO sessions VALUES ('future', 1);
  )sql");
}

}  // namespace varnell_test::db
