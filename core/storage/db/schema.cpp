// The schema of version 9 and the upgrade of older files to it.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "storage/db/legacy_context_fill.h"
#include "storage/db/session_database.h"
#include "util/clock.h"

namespace varnell_core::storage::db {

namespace {

// Every statement carries IF NOT EXISTS, so the batch runs on any file. `sessions` and
// `lap_ranking_consents` get their later columns from kAddedColumns.
constexpr const char* kCreateBatch = R"sql(
CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS sessions (
  id TEXT PRIMARY KEY,
  started_ms INTEGER NOT NULL,
  ended_ms INTEGER,
  car_code INTEGER NOT NULL DEFAULT 0,
  car_name TEXT NOT NULL DEFAULT '',
  category TEXT,
  track_name TEXT NOT NULL DEFAULT 'Unknown Track',
  source TEXT NOT NULL DEFAULT 'live',
  recording_path TEXT,
  recording_bytes INTEGER
);
CREATE TABLE IF NOT EXISTS stored_laps (
  session_id TEXT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
  lap_id TEXT NOT NULL,
  lap INTEGER NOT NULL,
  time_ms REAL NOT NULL,
  valid INTEGER NOT NULL,
  data TEXT NOT NULL,
  samples BLOB,
  trace BLOB,
  analysis TEXT,
  PRIMARY KEY (session_id, lap_id)
);
CREATE INDEX IF NOT EXISTS stored_laps_session ON stored_laps(session_id, lap, time_ms);
CREATE TABLE IF NOT EXISTS saved_reference_laps (
  id TEXT PRIMARY KEY NOT NULL,
  name TEXT NOT NULL,
  created_ms INTEGER NOT NULL,
  session_id TEXT NOT NULL,
  lap_id TEXT NOT NULL,
  UNIQUE(session_id, lap_id),
  FOREIGN KEY(session_id, lap_id) REFERENCES stored_laps(session_id, lap_id) ON DELETE CASCADE
);
CREATE TABLE IF NOT EXISTS session_events (
  session_id TEXT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
  event_id TEXT NOT NULL,
  at_ms INTEGER NOT NULL,
  data TEXT NOT NULL,
  PRIMARY KEY(session_id, event_id)
);
CREATE INDEX IF NOT EXISTS session_events_session_time ON session_events(session_id, at_ms);
CREATE TABLE IF NOT EXISTS session_observations (
  session_id TEXT PRIMARY KEY NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
  data TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS setup_library (
  id TEXT PRIMARY KEY NOT NULL,
  data TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS session_setups (
  session_id TEXT PRIMARY KEY NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
  data TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS lap_ranking_consents (
  driver_id INTEGER PRIMARY KEY NOT NULL,
  generation INTEGER NOT NULL,
  enabled INTEGER NOT NULL DEFAULT 0,
  revocation_pending INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS lap_rank_outbox (
  driver_id INTEGER NOT NULL,
  generation INTEGER NOT NULL,
  source_session_id TEXT NOT NULL,
  lap_id TEXT NOT NULL,
  created_ms INTEGER NOT NULL,
  payload TEXT NOT NULL,
  PRIMARY KEY(driver_id,generation,source_session_id,lap_id)
);
CREATE INDEX IF NOT EXISTS lap_rank_outbox_order ON lap_rank_outbox(driver_id,generation,created_ms);
)sql";

constexpr const char* kCreateIndexes = R"sql(
CREATE INDEX IF NOT EXISTS sessions_context ON sessions(json_extract(context,'$.gameId'), json_extract(context,'$.carKey'), json_extract(context,'$.trackKey'), started_ms);
CREATE INDEX IF NOT EXISTS sessions_started ON sessions(started_ms DESC, id DESC);
)sql";

// Columns that older files may lack, added in this order. Fixed texts only: table and
// column names cannot be bound.
struct AddedColumn {
  const char* table;
  const char* column;
  const char* definition;
};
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

DbResult<std::vector<std::string>> column_names(Connection& db, const char* table) {
  VARNELL_ASSIGN_OR_RETURN(auto stmt, db.prepare(std::string("PRAGMA table_info(") + table + ")"));
  std::vector<std::string> names;
  VARNELL_TRY(for_each_row(stmt, [&](const Statement& row) -> DbStatus {
    VARNELL_ASSIGN_OR_RETURN(auto name, row.text(1));
    names.push_back(std::move(name));
    return db_ok();
  }));
  return names;
}

// Step 2. Returns which of kAddedColumns this upgrade added. A table's columns are read once,
// at its first entry, and then kept up to date with what this step adds (the entries of a
// table are adjacent).
DbResult<std::array<bool, kAddedColumns.size()>> add_missing_columns(Connection& db) {
  std::array<bool, kAddedColumns.size()> added{};
  std::string_view table;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < kAddedColumns.size(); ++i) {
    const AddedColumn& c = kAddedColumns[i];
    if (table != c.table) {
      VARNELL_ASSIGN_OR_RETURN(names, column_names(db, c.table));
      table = c.table;
    }
    bool present = false;
    for (const auto& n : names) present = present || n == c.column;
    if (present) continue;
    const std::string sql =
        std::string("ALTER TABLE ") + c.table + " ADD COLUMN " + c.column + " " + c.definition;
    VARNELL_TRY(db.execute(sql));
    names.emplace_back(c.column);
    added[i] = true;
  }
  return added;
}

bool was_added(const std::array<bool, kAddedColumns.size()>& added, std::string_view column) {
  for (std::size_t i = 0; i < kAddedColumns.size(); ++i)
    if (kAddedColumns[i].column == column && std::string_view(kAddedColumns[i].table) == "sessions")
      return added[i];
  return false;
}

// Step 3: sizes of recordings measured for the first time. A missing or unreadable file is
// skipped.
DbStatus fill_recording_sizes(Connection& db) {
  struct Row {
    std::string id;
    std::string path;
  };
  std::vector<Row> rows;
  {
    VARNELL_ASSIGN_OR_RETURN(
        auto stmt,
        db.prepare("SELECT id,recording_path FROM sessions WHERE recording_path IS NOT NULL AND "
                   "recording_bytes IS NULL"));
    auto s = for_each_row(stmt, [&](const Statement& row) -> DbStatus {
      VARNELL_ASSIGN_OR_RETURN(auto id, row.text(0));
      VARNELL_ASSIGN_OR_RETURN(auto path, row.text(1));
      rows.push_back({std::move(id), std::move(path)});
      return db_ok();
    });
    if (!s) return s;
  }
  for (const Row& r : rows) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path_from_text(r.path), ec);
    if (ec) continue;
    if (auto s = db.execute("UPDATE sessions SET recording_bytes=?2 WHERE id=?1", r.id,
                            static_cast<std::int64_t>(size));
        !s)
      return s;
  }
  return db_ok();
}

// Step 4: laps of the legacy tables into stored_laps, then the legacy tables dropped.
DbStatus carry_legacy_laps(Connection& db) {
  if (auto s = db.execute(
          "INSERT INTO sessions (id, started_ms, ended_ms, car_code, car_name, track_name, "
          "source) SELECT DISTINCT l.session_id, ?1, ?1, 0, '', 'Unknown Track', 'live' FROM "
          "laps l WHERE l.session_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM sessions s "
          "WHERE s.id=l.session_id)",
          util::now_unix_ms());
      !s)
    return s;

  // The blob tables may be missing from a file that has `laps`; their columns are then NULL.
  VARNELL_ASSIGN_OR_RETURN(auto has_samples, table_exists(db, "lap_samples"));
  VARNELL_ASSIGN_OR_RETURN(auto has_traces, table_exists(db, "lap_traces"));
  constexpr const char* kSameLap = "session_id=l.session_id AND lap=l.lap AND time_ms=l.time_ms";
  const std::string samples =
      has_samples ? std::string("(SELECT samples FROM lap_samples WHERE ") + kSameLap + ")"
                  : "NULL";
  const std::string trace =
      has_traces ? std::string("(SELECT trace FROM lap_traces WHERE ") + kSameLap + ")" : "NULL";
  const std::string analysis =
      has_traces ? std::string("(SELECT analysis FROM lap_traces WHERE ") + kSameLap + ")" : "NULL";
  const std::string copy =
      "INSERT INTO stored_laps (session_id, lap_id, lap, time_ms, valid, data, samples, trace, "
      "analysis) SELECT l.session_id, printf('legacy:%d:%!.17g', l.lap, l.time_ms), l.lap, "
      "l.time_ms, l.valid, json_set(l.data, '$.lapId', printf('legacy:%d:%!.17g', l.lap, "
      "l.time_ms)), " +
      samples + ", " + trace + ", " + analysis + " FROM laps l WHERE l.session_id IS NOT NULL";
  if (auto s = db.execute(copy); !s) return s;
  if (auto s = db.execute("UPDATE sessions SET last_activity_ms=COALESCE(ended_ms, started_ms), "
                          "status=CASE WHEN ended_ms IS NULL THEN 'open' ELSE 'closed' END");
      !s)
    return s;
  return db.execute_batch(
      "DROP TABLE IF EXISTS lap_samples; DROP TABLE IF EXISTS lap_traces; DROP TABLE laps;");
}

// Without legacy laps, status and last activity are derived only where this very upgrade
// added the column: left at the column defaults, every session of the file would read as
// open with no activity, and the next writer start would mark all of them interrupted and
// overwrite their end time with their start time. Columns a file already had keep their
// values (an interrupted session stays interrupted).
DbStatus derive_added_state(Connection& db, bool status_added, bool activity_added) {
  if (status_added) {
    if (auto s = db.execute(
            "UPDATE sessions SET status=CASE WHEN ended_ms IS NULL THEN 'open' ELSE 'closed' END");
        !s)
      return s;
  }
  if (activity_added) {
    if (auto s = db.execute("UPDATE sessions SET last_activity_ms=COALESCE(ended_ms, started_ms)");
        !s)
      return s;
  }
  return db_ok();
}

}  // namespace

DbStatus migrate_schema(Connection& db) {
  VARNELL_ASSIGN_OR_RETURN(auto tx, Transaction::begin_immediate(db));
  if (auto s = db.execute_batch(kCreateBatch); !s) return s;
  VARNELL_ASSIGN_OR_RETURN(auto added, add_missing_columns(db));
  if (auto s = fill_recording_sizes(db); !s) return s;
  VARNELL_ASSIGN_OR_RETURN(auto has_laps, table_exists(db, "laps"));
  if (has_laps) {
    if (auto s = carry_legacy_laps(db); !s) return s;
  } else if (auto s = derive_added_state(db, was_added(added, "status"),
                                         was_added(added, "last_activity_ms"));
             !s) {
    return s;
  }
  if (auto s = fill_legacy_contexts(db); !s) return s;
  if (auto s = db.execute_batch(kCreateIndexes); !s) return s;
  if (auto s = write_schema_version(db, kSchemaVersion); !s) return s;
  return tx.commit();
}

}  // namespace varnell_core::storage::db
