#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "storage/db/session_rows.h"
#include "storage/db/sqlite.h"
#include "storage/history/session_query.h"

// The session history: one page of the sessions that match a SessionQuery, with the number
// of all matches, read in one deferred transaction so that both come from one snapshot.
// Only reads.
namespace varnell_core::storage::history {

struct HistoryPage {
  std::vector<db::StoredSession> items;  // in the query's order
  std::int64_t total = 0;                // all matches, whatever the offset and limit
};

// The WHERE clause under construction: conditions joined by " AND " (the first one always
// true, so the clause is never empty) and their parameters, numbered from 1 in the order
// they were added.
struct HistoryConditions {
  using Param = std::variant<std::int64_t, std::string>;
  std::vector<std::string> conditions{"1=1"};
  std::vector<Param> params;

  std::string joined() const;
  // Binds every parameter to its number.
  db::DbStatus bind(db::Statement& statement) const;
};

// Adds `value` as the next parameter and the condition "<expression> <op> ?<number>",
// e.g. "json_extract(s.context,'$.gameId') = ?1".
void push_history_condition(HistoryConditions& where, std::string_view expression,
                            std::string_view op, HistoryConditions::Param value);

// The conditions of the query's filters, in the order of their fields; an `origin` other
// than "all", "own" or "imported" is the invalid-query error ("Query is not read-only").
db::DbResult<HistoryConditions> history_conditions(const SessionFilters& filters);

// The count, then the page ordered by start time and id, both descending for "newest" and
// both ascending for "oldest" (another `sort` is the invalid-query error), at most `limit`
// rows (0 reads as 1, above 100 as 100) after `offset`. The search text is trimmed and
// lower-cased with the full Unicode mapping, and compared with the same mapping of the
// stored texts (the connection's varnell_lower function).
db::DbResult<HistoryPage> query_session_history(db::Connection& db, const SessionQuery& query);

// The answer of `query_sessions`: {"items": session rows, "total"}.
json::Value history_page_value(const HistoryPage& page);

}  // namespace varnell_core::storage::history
