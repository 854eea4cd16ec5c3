// The structure check prepares its two statements once per check now, where it prepared
// them again for every table. The former check is kept here as the oracle: over files of
// every shape the check refuses (and some it passes), both give the same answer, and a
// check run twice on one connection answers the same both times.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "backup/database/backup_database.h"
#include "backup_fixtures.h"

namespace {

using namespace varnell_test::backup;
namespace backup = varnell_core::backup::database;
namespace db = varnell_core::storage::db;
using varnell_test::TempDir;

// The order is part of the answer: former_check stops at the first table that fails, so the
// position in this list decides which name appears in the message. With a generated column in both
// setup_library and stored_laps, stored_laps is reached first and the answer ends in
// "stored_laps.g", whichever table was altered first.
constexpr std::array<const char*, 8> kReadTables{
    "sessions",       "stored_laps",    "schema_version", "saved_reference_laps",
    "session_events", "session_setups", "setup_library",  "session_observations"};

// Only the text is lowered, so the prefix has to be given in lower case; an upper-case letter in
// it could never match.
bool starts_without_case(std::string_view text, std::string_view prefix) {
  // Keeps text[i] in range below, since the loop runs over the length of the prefix.
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

// The former check, a statement prepared per table and question; its answer as text.
std::string former_check(db::Connection& c) {
  // Both questions are asked of one table before the next is looked at. A generated column in
  // stored_laps therefore answers before a view named session_setups, which stands later in the
  // list.
  for (const char* table : kReadTables) {
    // NOCASE follows SQLite's own treatment of table names: a view created as SETUP_LIBRARY is
    // found under setup_library. COALESCE is there because a schema row can hold NULL as its sql.
    auto entry = c.prepare(
        "SELECT type,COALESCE(sql,'') FROM sqlite_schema WHERE name=?1 COLLATE NOCASE LIMIT 1");
    if (!entry) return entry.error().message;
    if (auto b = entry->bind(1, std::string_view(table)); !b) return b.error().message;
    auto row = entry->step();
    if (!row) return row.error().message;
    // A name that is absent from the schema is no failure here, which is how a file without the
    // optional tables gets "ok".
    if (!*row) continue;
    auto type = entry->text(0);
    if (!type) return type.error().message;
    auto sql = entry->text(1);
    if (!sql) return sql.error().message;
    // The type alone does not settle it: SQLite lists a virtual table as "table" too, but its text
    // begins with "CREATE VIRTUAL TABLE" and fails the prefix.
    if (*type != "table" || !starts_without_case(*sql, "create table"))
      return std::string(backup::kMissingTable) + table;
    // table_xinfo lists the columns that table_info leaves out, and hidden is nonzero for
    // generated columns, both virtual and stored.
    auto computed = c.prepare("SELECT name FROM pragma_table_xinfo(?1) WHERE hidden<>0 LIMIT 1");
    if (!computed) return computed.error().message;
    if (auto b = computed->bind(1, std::string_view(table)); !b) return b.error().message;
    auto found = computed->step();
    if (!found) return found.error().message;
    // No such column, so this table is in order and the next one is asked.
    if (!*found) continue;
    auto name = computed->optional_text(0);
    if (!name) return name.error().message;
    return "backup database is missing " + std::string(table) + "." + name->value_or("");
  }
  return "ok";
}

// Brings the current check to the same form as former_check, so two answers can be compared as
// strings, message text included.
std::string check(db::Connection& c) {
  auto checked = backup::check_backup_structure(c);
  return checked ? "ok" : checked.error().message;
}

}  // namespace

TEST(BackupStructure, AnswersAsTheCheckThatPreparedPerTable) {
  // The sql runs on a freshly written database; an empty string leaves that schema as it is.
  const struct Case {
    const char* why;
    const char* sql;
  } cases[] = {
      {"the current schema", ""},
      {"optional tables missing",
       "DROP TABLE session_events; DROP TABLE setup_library; DROP TABLE session_setups;"},
      {"the first table a view",
       "ALTER TABLE sessions RENAME TO s0; CREATE VIEW sessions AS SELECT * FROM s0;"},
      {"the last table a view",
       "DROP TABLE session_observations; CREATE VIEW session_observations AS SELECT 's' AS "
       "session_id, '{}' AS data;"},
      {"a name in another case, a view",
       "DROP TABLE setup_library; CREATE VIEW SETUP_LIBRARY AS SELECT 'u' AS id, '{}' AS data;"},
      {"a virtual generated column in a middle table",
       "ALTER TABLE session_events ADD COLUMN g TEXT GENERATED ALWAYS AS (data) VIRTUAL;"},
      {"generated columns in two tables: the first in order answers",
       "ALTER TABLE setup_library ADD COLUMN h TEXT GENERATED ALWAYS AS (data) VIRTUAL;"
       "ALTER TABLE stored_laps ADD COLUMN g TEXT GENERATED ALWAYS AS (data) VIRTUAL;"},
      {"a view after a table with a generated column",
       "ALTER TABLE stored_laps ADD COLUMN g TEXT GENERATED ALWAYS AS (data) VIRTUAL;"
       "DROP TABLE session_setups; CREATE VIEW session_setups AS SELECT 's' AS session_id, "
       "'{}' AS data;"},
      {"a table whose text starts otherwise",
       "DROP TABLE session_setups; CREATE TEMP TABLE x(a); "},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const auto file = dir / "backup.db";
    {
      // The block ends this connection before the raw one changes the schema.
      auto written = open_db_file(file);
      add_session(written, "S1", 1000);
      add_lap(written, "S1", "L1", 1, 90000);
    }
    {
      // With foreign keys on, dropping a table that others refer to deletes its rows first and can
      // fail on them, so enforcement goes off before the case's statements.
      auto raw = raw_open(file);
      exec(raw, (std::string("PRAGMA foreign_keys=OFF;") + c.sql).c_str());
    }
    auto opened = backup::open_backup_database(file);
    ASSERT_TRUE(opened) << c.why;
    // The oracle runs on the same connection as the current check, so both read the same schema.
    const std::string expected = former_check(*opened);
    EXPECT_EQ(check(*opened), expected) << c.why;
    EXPECT_EQ(check(*opened), expected) << c.why << " (again, on the same connection)";
  }
}
