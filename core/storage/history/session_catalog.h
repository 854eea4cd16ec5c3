#pragma once

#include <string>
#include <vector>

#include "context/session_context.h"
#include "json/json_fwd.h"
#include "storage/db/sqlite.h"

// The session catalog: one representative session per known context (game, car key and
// track key all present), for the filter choices of the Sessions page and the sessions
// whose context another one may take over. Only reads.
namespace varnell_core::storage::history {

struct SessionCatalogEntry {
  std::string id;
  std::string carName;
  std::string trackName;
  context::SessionContext context;
  bool own = false;  // source "live" and no driver
};

// A row of the catalog statement: column 3 (context) first, parsed as a SessionContext (a
// bad one is the conversion error of column 3 with the reader's message), then column 4
// (own) as a flag and columns 0, 1, 2 (id, car name, track name) as texts.
db::DbResult<SessionCatalogEntry> next_catalog_row(const db::Statement& row);

// Per context the own session when there is one, else the newest of the others (ties by the
// greater id); entries own first, then newest start, then greatest id.
db::DbResult<std::vector<SessionCatalogEntry>> query_session_catalog(db::Connection& db);

// {"own", "id", "carName", "trackName"} with the context's eight members flat beside them.
json::Value catalog_entry_value(const SessionCatalogEntry& entry);

}  // namespace varnell_core::storage::history
