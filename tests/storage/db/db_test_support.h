#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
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

}  // namespace varnell_test::db
