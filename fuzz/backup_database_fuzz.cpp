// A backup's database with hostile contents: written from the input through SQLite with
// every value bound (SQLite's own file reader is fuzzed upstream), then checked, listed,
// counted and, when it validates, merged into a fresh local database twice.
//
// Input: byte 0 picks the schema version (4 + (bits 0-2) % 6), the file's shape (bit 3: the oldest
// tables only, else the current schema), which tables a current-shape file lacks (bit 4:
// the setup tables, bit 5: references, events and observations) and a manifest that says
// one version more (bit 6). Then rows, one per line, fields split by tabs: the first names
// the table (s sessions, l stored_laps, r saved_reference_laps, e session_events,
// o session_observations, u setup_library, d session_setups), the others are the column
// values in the order of kTables; a field "NULL" binds NULL, a missing one NULL too. Every
// value is bound as text (column affinity makes numbers of the numeric ones), the lap
// blobs as blobs. Foreign keys are off while writing, so rows may point at nothing. A line
// "!N" (current shape only) reshapes the file by the fixed statement kShapes[N % 5]: a
// schema that is a program (a view over an endless query, a generated column) or a value
// larger than the program writes.
#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backup/database/backup_database.h"
#include "backup/database/backup_merge.h"
#include "backup/database/backup_validation.h"
#include "fuzz_data_dir.h"
#include "log/log.h"
#include "storage/db/session_database.h"
#include "storage/db/sqlite.h"

namespace db = varnell_core::storage::db;
namespace backup = varnell_core::backup::database;

namespace {

// An empty database of the current schema, made once: each input starts from a copy of it
// (the schema's creation is most of an input's time otherwise).
varnell_fuzz::FreshDataDir g_current;

// The oldest file a backup may hold: sessions of the first release, stored laps with an
// analysis but no blobs.
constexpr const char* kOldestTables = R"sql(
CREATE TABLE schema_version (version INTEGER NOT NULL);
CREATE TABLE sessions (id TEXT PRIMARY KEY, started_ms INTEGER NOT NULL, ended_ms INTEGER,
  car_code INTEGER NOT NULL DEFAULT 0, car_name TEXT NOT NULL DEFAULT '', category TEXT,
  track_name TEXT NOT NULL DEFAULT 'Unknown Track', source TEXT NOT NULL DEFAULT 'live',
  recording_path TEXT);
CREATE TABLE stored_laps (session_id TEXT NOT NULL REFERENCES sessions(id), lap_id TEXT
  NOT NULL, lap INTEGER NOT NULL, time_ms REAL NOT NULL, valid INTEGER NOT NULL, data TEXT
  NOT NULL, analysis TEXT, PRIMARY KEY (session_id, lap_id));
)sql";

struct Table {
  char tag;
  const char* oldest;          // the insert into a file of kOldestTables; null: no such table
  const char* current;         // the insert into a file of the current schema
  int params;                  // of the current insert; the oldest has the first ones
  std::size_t blob_from = 99;  // fields from this one on are bound as blobs
};

constexpr std::array<Table, 7> kTables{{
    {'s',
     "INSERT INTO sessions(id,started_ms,ended_ms,car_code,car_name,track_name,source,"
     "recording_path) VALUES(?1,?2,?3,?4,?5,?6,?7,?8)",
     "INSERT INTO sessions(id,started_ms,ended_ms,car_code,car_name,track_name,source,"
     "recording_path,context,captured_context,status,driver,origin) "
     "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11,?12,?13)",
     13},
    {'l',
     "INSERT INTO stored_laps(session_id,lap_id,lap,time_ms,valid,data,analysis) "
     "VALUES(?1,?2,?3,?4,?5,?6,?7)",
     "INSERT INTO stored_laps(session_id,lap_id,lap,time_ms,valid,data,analysis,samples,trace) "
     "VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9)",
     9, 7},
    {'r', nullptr,
     "INSERT INTO saved_reference_laps(id,name,created_ms,session_id,lap_id) "
     "VALUES(?1,?2,?3,?4,?5)",
     5},
    {'e', nullptr, "INSERT INTO session_events(session_id,event_id,at_ms,data) VALUES(?1,?2,?3,?4)",
     4},
    {'o', nullptr, "INSERT INTO session_observations(session_id,data) VALUES(?1,?2)", 2},
    {'u', nullptr, "INSERT INTO setup_library(id,data) VALUES(?1,?2)", 2},
    {'d', nullptr, "INSERT INTO session_setups(session_id,data) VALUES(?1,?2)", 2},
}};

constexpr std::array<const char*, 5> kShapes{{
    "ALTER TABLE sessions RENAME TO s0; CREATE VIEW sessions AS WITH RECURSIVE r(i) AS "
    "(SELECT 1 UNION ALL SELECT i+1 FROM r) SELECT 'S'||i AS id, i AS started_ms, 1 AS "
    "car_code, 'c' AS car_name, 't' AS track_name, 'live' AS source FROM r;",
    "ALTER TABLE stored_laps ADD COLUMN g TEXT GENERATED ALWAYS AS (printf('%.*c', 100000, "
    "'x')) VIRTUAL;",
    "DROP TABLE IF EXISTS session_events; CREATE VIEW session_events AS WITH RECURSIVE r(i) "
    "AS (SELECT 1 UNION ALL SELECT i+1 FROM r) SELECT 'S' AS session_id, i AS event_id, i AS "
    "at_ms, '{}' AS data FROM r;",
    "UPDATE stored_laps SET trace=zeroblob(25165825);",
    "CREATE VIEW sv AS SELECT * FROM sessions; DROP TABLE IF EXISTS setup_library; CREATE "
    "VIEW setup_library AS SELECT id, '{}' AS data FROM sv;",
}};

std::vector<std::string_view> split(std::string_view text, char at) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t end = text.find(at);
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

// `cached` holds the table's insert once prepared, for the file's later rows; a reshaping
// statement between rows makes SQLite prepare it again (or fail it, as a fresh prepare would).
void insert_row(db::Connection& db, const Table& table, bool oldest,
                std::span<const std::string_view> fields, std::optional<db::Statement>& cached) {
  const char* sql = oldest ? table.oldest : table.current;
  if (sql == nullptr) return;
  if (!cached) {
    auto prepared = db.prepare(sql);
    if (!prepared) return;  // a table this file lacks
    cached.emplace(std::move(prepared).value());
  }
  db::Statement* stmt = &*cached;
  const int params = oldest ? (table.tag == 's' ? 8 : 7) : table.params;
  for (int i = 0; i < params; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) + 1;  // fields[0] is the tag
    if (at >= fields.size() || fields[at] == "NULL") {
      (void)stmt->bind_null(i + 1);
    } else if (static_cast<std::size_t>(i) >= table.blob_from) {
      if (!stmt->bind(i + 1, std::span(reinterpret_cast<const std::uint8_t*>(fields[at].data()),
                                       fields[at].size())))
        (void)stmt->bind_null(i + 1);  // as a fresh statement has it, not the last row's
    } else if (!stmt->bind(i + 1, fields[at])) {
      (void)stmt->bind_null(i + 1);
    }
  }
  (void)stmt->run();  // a row the schema refuses is left out
  stmt->reset();      // not left running: a reshaping DROP TABLE would find the table locked
}

// Writes the backup file; false when the input shapes no file.
bool write_backup(const std::filesystem::path& file, std::uint8_t control, std::int64_t version,
                  std::string_view rows) {
  const bool oldest = control & 0x08;
  std::optional<db::Connection> conn;
  if (oldest) {
    auto opened = db::Connection::open(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!opened || !opened->execute_batch(kOldestTables)) std::abort();
    conn.emplace(std::move(opened).value());
  } else {
    std::filesystem::copy_file(g_current.path() / "gt7.db", file);
    auto opened = db::open_database(file);
    if (!opened) std::abort();
    conn.emplace(std::move(opened).value());
    if (control & 0x10 &&
        !conn->execute_batch("DROP TABLE setup_library; DROP TABLE session_setups;"))
      std::abort();
    if (control & 0x20 &&
        !conn->execute_batch("DROP TABLE saved_reference_laps; DROP TABLE session_events; "
                             "DROP TABLE session_observations;"))
      std::abort();
  }
  if (!conn->execute_batch("PRAGMA foreign_keys=OFF; DELETE FROM schema_version;") ||
      !conn->execute("INSERT INTO schema_version(version) VALUES(?1)", version))
    std::abort();
  std::array<std::optional<db::Statement>, kTables.size()> inserts;  // before `conn` closes
  for (std::string_view line : split(rows, '\n')) {
    if (line.size() >= 2 && line[0] == '!' && !oldest) {
      (void)conn->execute_batch(kShapes[static_cast<std::size_t>(line[1]) % kShapes.size()]);
      continue;
    }
    const auto fields = split(line, '\t');
    for (std::size_t t = 0; t < kTables.size(); ++t)
      if (fields[0].size() == 1 && fields[0][0] == kTables[t].tag)
        insert_row(*conn, kTables[t], oldest, fields, inserts[t]);
  }
  return true;
}

std::uint64_t added(const backup::BackupMergeReport& r) {
  return r.setupsAdded + r.sessionsAdded + r.lapsAdded + r.referencesAdded + r.eventsAdded;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varnell_core::log::set_sink([](const varnell_core::log::Record&) {});
  if (!db::open_database_in(g_current.path())) std::abort();  // closed again at once
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t control = data[0];
  const std::int64_t version = 4 + (control & 0x07) % 6;
  const std::int64_t manifest = version + ((control & 0x40) ? 1 : 0);
  const std::string_view rows(reinterpret_cast<const char*>(data + 1), size - 1);

  varnell_fuzz::FreshDataDir dir;
  const std::filesystem::path file = dir.path() / "backup.db";
  if (!write_backup(file, control, version, rows)) return 0;

  const auto valid = backup::validate_backup_database(file, manifest);
  if (!valid && valid.error().message.empty()) std::abort();
  (void)backup::count_backup_database(file);
  if (auto opened = backup::open_backup_database(file)) {
    auto listed = backup::list_backup_sessions(*opened);
    if (!listed && listed.error().message.empty()) std::abort();
  }
  if (!valid) return 0;

  const std::filesystem::path local_dir = dir.path() / "local";
  std::filesystem::create_directories(local_dir);
  std::filesystem::copy_file(g_current.path() / "gt7.db", local_dir / "gt7.db");
  auto local = db::open_database_in(local_dir);
  if (!local) std::abort();
  const backup::RestoredRecordings restored;
  const auto first =
      backup::merge_backup_database(*local, file, "b1", restored, local_dir / "recordings");
  if (!first) {
    if (first.error().message.empty()) std::abort();
    return 0;
  }
  // Everything the first merge added is there now: the second finds it all.
  const auto second =
      backup::merge_backup_database(*local, file, "b1", restored, local_dir / "recordings");
  if (!second || added(*second) != 0) std::abort();
  return 0;
}
