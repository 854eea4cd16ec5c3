/*
 * Rebuilds the context of sessions whose stored context is exactly '{}' from their car and track
 * columns. The rows are first gathered in memory, then written one by one through
 * capture_session_context. The first failing read or write ends the run, and undoing earlier
 * writes is left to the caller's transaction.
 */
#include "storage/db/legacy_context_fill.h"

#include <string>
#include <vector>

#include "context/session_context.h"
#include "storage/db/session_rows.h"

namespace varnell_core::storage::db {

DbStatus fill_legacy_contexts(Connection& db) {
  struct Row {
    std::string id;
    context::SessionContext context;
  };
  // Collected first so that the SELECT is finished before the updates change the column it filters
  // on.
  std::vector<Row> rows;
  {
    VARNELL_ASSIGN_OR_RETURN(
        auto stmt,
        db.prepare(
            "SELECT id,car_code,car_name,category,track_name FROM sessions WHERE context='{}'"));
    auto s = for_each_row(stmt, [&](const Statement& row) -> DbStatus {
      VARNELL_ASSIGN_OR_RETURN(auto id, row.text(0));
      VARNELL_ASSIGN_OR_RETURN(auto car_code, row.int32(1));
      VARNELL_ASSIGN_OR_RETURN(auto car_name, row.text(2));
      VARNELL_ASSIGN_OR_RETURN(auto category, row.optional_text(3));
      VARNELL_ASSIGN_OR_RETURN(auto track_name, row.text(4));
      const std::optional<std::string_view> game_text =
          category ? std::optional<std::string_view>(*category) : std::nullopt;
      rows.push_back(
          {std::move(id), context::legacy_context(car_code, car_name, game_text, track_name)});
      return db_ok();
    });
    if (!s) return s;
  }
  // The same write as a context captured from telemetry: a manual context stays.
  for (const Row& r : rows)
    if (auto s = capture_session_context(db, r.id, r.context); !s) return s;
  return db_ok();
}

}  // namespace varnell_core::storage::db
