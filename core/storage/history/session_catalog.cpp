/*
 * Picks one session per game, car and track with a single SQL statement and turns the rows into
 * entries, which can then be written as JSON. The row reader finds its values by position, so its
 * column numbers must follow the statement's final select list.
 */
#include "storage/history/session_catalog.h"

#include <tuple>
#include <utility>

#include "storage/db/row_reader.h"

namespace varnell_core::storage::history {

namespace {

constexpr int kContextColumn = 3;

// Rows are numbered within their context, own sessions first, and only number 1 is kept: an own
// session started at 100 beats an imported one started at 200. A key that is missing or JSON null
// is extracted as SQL NULL, which drops the session.
constexpr const char* kCatalogSql =
    "WITH keyed AS (SELECT id,car_name,track_name,context,started_ms,"
    "(source='live' AND driver IS NULL) AS own,json_extract(context,'$.gameId') AS g,"
    "json_extract(context,'$.carKey') AS c,json_extract(context,'$.trackKey') AS t "
    "FROM sessions),"
    "ranked AS (SELECT id,car_name,track_name,context,started_ms,own,ROW_NUMBER() OVER "
    "(PARTITION BY g,c,t ORDER BY own DESC,started_ms DESC,id DESC) AS rn FROM keyed "
    "WHERE g IS NOT NULL AND c IS NOT NULL AND t IS NOT NULL) "
    "SELECT id,car_name,track_name,context,own FROM ranked WHERE rn=1 "
    "ORDER BY own DESC,started_ms DESC,id DESC";

}  // namespace

db::DbResult<SessionCatalogEntry> next_catalog_row(const db::Statement& row) {
  VARNELL_ASSIGN_OR_RETURN(
      auto context, db::json_record(row, kContextColumn, context::deserialize_session_context));
  VARNELL_ASSIGN_OR_RETURN(auto own, row.flag(4));
  SessionCatalogEntry entry{{}, {}, {}, std::move(context), own};
  // The first column that fails to read ends the function with its error.
  for (auto [column, field] :
       {std::pair{0, &entry.id}, std::pair{1, &entry.carName}, std::pair{2, &entry.trackName}}) {
    VARNELL_ASSIGN_OR_RETURN(auto text, row.text(column));
    *field = std::move(text);
  }
  return entry;
}

db::DbResult<std::vector<SessionCatalogEntry>> query_session_catalog(db::Connection& db) {
  return db::collect_rows(db, kCatalogSql, std::tuple<>(), next_catalog_row);
}

json::Value catalog_entry_value(const SessionCatalogEntry& entry) {
  json::Value out = context::session_context_value(entry.context);
  out["own"] = entry.own;
  out["id"] = entry.id;
  out["carName"] = entry.carName;
  out["trackName"] = entry.trackName;
  return out;
}

}  // namespace varnell_core::storage::history
