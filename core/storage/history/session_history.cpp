/*
 * Answers one page of the session list together with the number of all matching sessions. The
 * filters become SQL conditions and a parallel list of values, whose positions are the parameter
 * numbers in the text. The count and the page query share both, so the same list must be bound to
 * each, and values may only be appended once a number has been given out.
 */
#include "storage/history/session_history.h"

#include <algorithm>
#include <utility>

#include "json/json.h"
#include "model/game_id.h"
#include "storage/db/unicode_lower.h"
#include "util/unicode.h"
#include "util/words.h"

namespace varnell_core::storage::history {

namespace {

constexpr std::uint32_t kMaxPage = 100;

// Titles, car and track names, notes and the driver, joined by single blanks: a search may
// match across two of them.
std::string search_condition(std::size_t param) {
  // A NULL driver would make the whole concatenation NULL and the session unfindable, hence the
  // COALESCE.
  return std::string("instr(") + std::string(db::kLowerFunction) +
         "(s.title||' '||s.car_name||' '||s.track_name||' '||s.notes||' '||"
         "COALESCE(s.driver,'')),?" +
         std::to_string(param) + ")>0";
}

// The direction becomes part of the SQL text, as a keyword cannot be bound, so only these two
// words are let through.
db::DbResult<std::string_view> direction(std::string_view sort) {
  if (sort == "newest") return std::string_view("DESC");
  if (sort == "oldest") return std::string_view("ASC");
  return fail(db::DbError::invalid_query());
}

db::DbResult<std::int64_t> count_matches(db::Connection& db, const HistoryConditions& where) {
  VARNELL_ASSIGN_OR_RETURN(auto statement,
                           db.prepare("SELECT COUNT(*) FROM sessions s WHERE " + where.joined()));
  VARNELL_TRY(where.bind(statement));
  VARNELL_ASSIGN_OR_RETURN(auto row, statement.step());
  if (!row) return fail(db::DbError::no_rows());
  return statement.integer(0);
}

}  // namespace

std::string HistoryConditions::joined() const {
  std::string out;
  for (const auto& condition : conditions) {
    if (!out.empty()) out += " AND ";
    out += condition;
  }
  return out;
}

db::DbStatus HistoryConditions::bind(db::Statement& statement) const {
  // SQL parameters count from 1, so params[0] goes to ?1; the visit picks the bind overload for
  // the type held.
  for (std::size_t i = 0; i < params.size(); ++i) {
    const int number = static_cast<int>(i + 1);
    auto bound = std::visit([&](const auto& v) { return statement.bind(number, v); }, params[i]);
    if (!bound) return bound;
  }
  return db::db_ok();
}

// The value is stored first, so the new size is its number: a second value gives "... = ?2". The
// expression and operator go into the SQL as they are and must be fixed text; only the value is
// bound.
void push_history_condition(HistoryConditions& where, std::string_view expression,
                            std::string_view op, HistoryConditions::Param value) {
  where.params.push_back(std::move(value));
  where.conditions.push_back(std::string(expression) + " " + std::string(op) + " ?" +
                             std::to_string(where.params.size()));
}

db::DbResult<HistoryConditions> history_conditions(const SessionFilters& f) {
  HistoryConditions where;
  if (f.gameId)
    push_history_condition(where, "json_extract(s.context,'$.gameId')", "=",
                           std::string(model::game_id_str(*f.gameId)));
  if (f.carKey) push_history_condition(where, "json_extract(s.context,'$.carKey')", "=", *f.carKey);
  if (f.trackKey)
    push_history_condition(where, "json_extract(s.context,'$.trackKey')", "=", *f.trackKey);
  if (f.fromMs) push_history_condition(where, "s.started_ms", ">=", *f.fromMs);
  if (f.toMs) push_history_condition(where, "s.started_ms", "<=", *f.toMs);
  if (f.sessionType)
    push_history_condition(where, "json_extract(s.context,'$.sessionType')", "=",
                           std::string(context::session_type_text(*f.sessionType)));
  // The search is lowered with the same mapping the SQL function applies to the columns, or the
  // two would not meet. It is matched by instr, so % and _ stand for themselves. A search of
  // blanks alone adds no condition.
  if (const std::string_view search = util::trim_white_space(f.search); !search.empty()) {
    where.params.push_back(util::to_lower(search));
    where.conditions.push_back(search_condition(where.params.size()));
  }
  // Conditions from here on carry no value and leave the numbering alone.
  if (f.favoritesOnly) where.conditions.push_back("s.favorite=1");
  if (f.origin) {
    if (*f.origin == "own")
      where.conditions.push_back("s.source='live' AND s.driver IS NULL");
    else if (*f.origin == "imported")
      where.conditions.push_back("s.source='imported'");
    else if (*f.origin != "all")
      return fail(db::DbError::invalid_query());
  }
  return where;
}

db::DbResult<HistoryPage> query_session_history(db::Connection& db, const SessionQuery& query) {
  VARNELL_ASSIGN_OR_RETURN(auto where, history_conditions(query.filters));
  const auto order = direction(query.sort);
  if (!order) return fail(order.error());

  // One read transaction around both queries, so that the total and the items describe the same
  // state even if another connection commits in between. An early return drops it, which rolls it
  // back.
  VARNELL_ASSIGN_OR_RETURN(auto tx, db::Transaction::begin(db));
  HistoryPage page;
  VARNELL_ASSIGN_OR_RETURN(page.total, count_matches(db, where));

  // A limit of 0 becomes 1, and 500 becomes 100.
  const std::int64_t limit = std::clamp<std::uint32_t>(query.limit, 1, kMaxPage);
  // Limit and offset join the list only after the count, whose statement has no place for them.
  // With three filter values they are ?4 and ?5.
  const std::size_t a = where.params.size() + 1;
  where.params.emplace_back(limit);
  where.params.emplace_back(std::int64_t{query.offset});
  // The id settles equal start times, in the same direction, so that consecutive pages neither
  // repeat nor skip such sessions while the data stays the same.
  const std::string sql = std::string(db::kSessionSelect) + " WHERE " + where.joined() +
                          " ORDER BY s.started_ms " + std::string(*order) + ",s.id " +
                          std::string(*order) + " LIMIT ?" + std::to_string(a) + " OFFSET ?" +
                          std::to_string(a + 1);
  VARNELL_ASSIGN_OR_RETURN(auto statement, db.prepare(sql));
  VARNELL_TRY(where.bind(statement));
  for (;;) {
    VARNELL_ASSIGN_OR_RETURN(auto next, db::next_session_row(statement));
    if (!next) break;
    page.items.push_back(std::move(*next));
  }
  VARNELL_TRY(tx.commit());
  return page;
}

json::Value history_page_value(const HistoryPage& page) {
  // Starting from an array keeps the items an empty array when the page has no sessions.
  json::Value items = json::Value::array();
  for (const auto& session : page.items) items.push_back(db::session_metadata_value(session));
  json::Value out = json::Value::object();
  out["items"] = std::move(items);
  out["total"] = page.total;
  return out;
}

}  // namespace varnell_core::storage::history
