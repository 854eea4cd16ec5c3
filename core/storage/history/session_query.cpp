/*
 * Turns a history request's JSON into a SessionQuery through two constexpr record forms, the
 * filters' form being the reader of the query's `filters` field. Only types are settled here: an
 * unknown `sort` or `origin` text and a `limit` of 0 or 5000 pass through unchanged.
 */
#include "storage/history/session_query.h"

#include "json/record_form.h"

namespace varnell_core::storage::history {

namespace {

// The order of the entries is part of the request format, because a request may give its values as
// an array; a field inserted in the middle would shift the values after it.
constexpr json::RecordForm kSessionFiltersForm{
    "struct SessionFilters",
    json::kOpenRecord,
    json::field("search", &SessionFilters::search, json::as_string),
    json::field("gameId", &SessionFilters::gameId, model::read_game_id),
    json::field("carKey", &SessionFilters::carKey, json::as_string),
    json::field("trackKey", &SessionFilters::trackKey, json::as_string),
    json::field("fromMs", &SessionFilters::fromMs, json::as_i64),
    json::field("toMs", &SessionFilters::toMs, json::as_i64),
    json::field("sessionType", &SessionFilters::sessionType, context::read_session_type),
    json::field("origin", &SessionFilters::origin, json::as_string),
    json::field("favoritesOnly", &SessionFilters::favoritesOnly, json::as_bool)};

constexpr json::RecordForm kSessionQueryForm{
    "struct SessionQuery",
    json::kOpenRecord,
    json::field("filters", &SessionQuery::filters, parse_history_filters),
    json::field("offset", &SessionQuery::offset, json::as_u32),
    json::field("limit", &SessionQuery::limit, json::as_u32),
    json::field("sort", &SessionQuery::sort, json::as_string)};

}  // namespace

SessionFilters parse_history_filters(const json::Node& node) { return kSessionFiltersForm(node); }

SessionQuery read_session_query(const json::Node& node) { return kSessionQueryForm(node); }

Result<SessionQuery> parse_session_query(const json::Value& params) {
  return json::with_text_error(json::read_value(params, read_session_query));
}

}  // namespace varnell_core::storage::history
