// The upgrade's added columns: read once per table now, where each entry used to read its
// table's columns again. Each case upgrades a file once with open_database and once with
// that former procedure (kept here as the oracle, after the same creation batch), and the
// two files must end with the same text of `sessions` and the same columns in the same order
// (or the same failure).
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "db_test_support.h"
#include "storage/db/session_database.h"
#include "support/paths.h"

using namespace varnell_core::storage::db;
using namespace varnell_test::db;
using varnell_test::TempDir;

namespace {

struct AddedColumn {
  const char* table;
  const char* column;
  const char* definition;
};

// The upgrade's list of later columns, in its order (kAddedColumns of schema.cpp; a column
// added there is added here, as to the whole schema of OpenDatabase.FreshFileGetsTheWholeSchema).
constexpr std::array<AddedColumn, 12> kAddedColumns{{
    {"sessions", "title", "TEXT NOT NULL DEFAULT ''"},
    {"sessions", "notes", "TEXT NOT NULL DEFAULT ''"},
    {"sessions", "favorite", "INTEGER NOT NULL DEFAULT 0"},
    {"sessions", "excluded_from_stats", "INTEGER NOT NULL DEFAULT 0"},
    {"sessions", "captured_context", "TEXT NOT NULL DEFAULT '{}'"},
    {"sessions", "context", "TEXT NOT NULL DEFAULT '{}'"},
    {"sessions", "driver", "TEXT"},
    {"sessions", "origin", "TEXT"},
    {"sessions", "last_activity_ms", "INTEGER"},
    {"sessions", "status", "TEXT NOT NULL DEFAULT 'open'"},
    {"sessions", "recording_bytes", "INTEGER"},
    {"lap_ranking_consents", "enabled_since_ms", "INTEGER"},
}};

// The former procedure: the table's columns read again before every entry. The first
// failing ALTER's text, or "".
std::string former_add_missing_columns(varnell_core::storage::db::Connection& c) {
  for (const AddedColumn& a : kAddedColumns) {
    bool present = false;
    for (const std::string& name :
         rows(c, std::string("SELECT name FROM pragma_table_info('") + a.table + "')"))
      present = present || name == a.column;
    if (present) continue;
    const std::string sql =
        std::string("ALTER TABLE ") + a.table + " ADD COLUMN " + a.column + " " + a.definition;
    if (auto s = c.execute(sql); !s) return s.error().message;
  }
  return "";
}

// The stored text of `sessions` (both files' ALTERs append to the same text), then the
// columns of both tables in their order.
std::vector<std::string> stored_tables(varnell_core::storage::db::Connection& c) {
  auto out = rows(c, "SELECT sql FROM sqlite_master WHERE name='sessions'");
  for (const char* table : {"sessions", "lap_ranking_consents"})
    for (const std::string& column : rows(
             c, std::string("SELECT name, type, \"notnull\", dflt_value FROM pragma_table_info('") +
                    table + "')"))
      out.push_back(std::string(table) + ": " + column);
  return out;
}

}  // namespace

TEST(SchemaUpgradeColumns, SameSchemaAsTheColumnsReadBeforeEveryEntry) {
  const struct Case {
    const char* why;
    const char* sql;  // the old file, after kSessionsV1
  } cases[] = {
      {"none of the later columns", ""},
      {"the first two only",
       "ALTER TABLE sessions ADD COLUMN title TEXT NOT NULL DEFAULT '';"
       "ALTER TABLE sessions ADD COLUMN notes TEXT NOT NULL DEFAULT '';"},
      {"later ones without earlier ones",
       "ALTER TABLE sessions ADD COLUMN status TEXT NOT NULL DEFAULT 'open';"
       "ALTER TABLE sessions ADD COLUMN driver TEXT;"},
      {"every sessions column, consents without theirs",
       "ALTER TABLE sessions ADD COLUMN title TEXT NOT NULL DEFAULT '';"
       "ALTER TABLE sessions ADD COLUMN notes TEXT NOT NULL DEFAULT '';"
       "ALTER TABLE sessions ADD COLUMN favorite INTEGER NOT NULL DEFAULT 0;"
       "ALTER TABLE sessions ADD COLUMN excluded_from_stats INTEGER NOT NULL DEFAULT 0;"
       "ALTER TABLE sessions ADD COLUMN captured_context TEXT NOT NULL DEFAULT '{}';"
       "ALTER TABLE sessions ADD COLUMN context TEXT NOT NULL DEFAULT '{}';"
       "ALTER TABLE sessions ADD COLUMN driver TEXT;"
       "ALTER TABLE sessions ADD COLUMN origin TEXT;"
       "ALTER TABLE sessions ADD COLUMN last_activity_ms INTEGER;"
       "ALTER TABLE sessions ADD COLUMN status TEXT NOT NULL DEFAULT 'open';"
       "ALTER TABLE sessions ADD COLUMN recording_bytes INTEGER;"
       "CREATE TABLE lap_ranking_consents (driver_id INTEGER PRIMARY KEY NOT NULL, generation "
       "INTEGER NOT NULL, enabled INTEGER NOT NULL DEFAULT 0, revocation_pending INTEGER NOT "
       "NULL DEFAULT 0);"},
      {"a column in another case: the ALTER fails on both",
       "ALTER TABLE sessions ADD COLUMN Recording_Bytes INTEGER;"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    for (const char* name : {"new.db", "former.db"}) {
      auto raw = raw_open(dir / name);
      exec(raw, kSessionsV1);
      exec(raw, c.sql);
      exec(raw,
           "CREATE TABLE schema_version (version INTEGER NOT NULL);"
           "INSERT INTO schema_version VALUES (5);"
           "INSERT INTO sessions (id, started_ms, ended_ms) VALUES ('a', 100, 900);");
    }
    auto upgraded = open_database(dir / "new.db");

    auto former = raw_open(dir / "former.db");
    // The creation batch's tables, for a file that lacks one (only the consents here).
    exec(former,
         "CREATE TABLE IF NOT EXISTS lap_ranking_consents (driver_id INTEGER PRIMARY KEY NOT "
         "NULL, generation INTEGER NOT NULL, enabled INTEGER NOT NULL DEFAULT 0, "
         "revocation_pending INTEGER NOT NULL DEFAULT 0);");
    const std::string former_error = former_add_missing_columns(former);

    if (!former_error.empty()) {
      ASSERT_FALSE(upgraded) << c.why;
      EXPECT_EQ(upgraded.error().message, former_error) << c.why;
      continue;
    }
    ASSERT_TRUE(upgraded) << c.why << ": " << upgraded.error().message;
    EXPECT_EQ(stored_tables(*upgraded), stored_tables(former)) << c.why;
  }
}
