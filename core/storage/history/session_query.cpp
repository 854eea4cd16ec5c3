#include "storage/history/session_query.h"

#include <array>
#include <string_view>

#include "json/record.h"

namespace varnell_core::storage::history {

namespace {

constexpr std::array<std::string_view, 9> kFilterKeys = {"search",      "gameId", "carKey",
                                                         "trackKey",    "fromMs", "toMs",
                                                         "sessionType", "origin", "favoritesOnly"};
constexpr json::RecordShape kFilterShape{"struct SessionFilters", kFilterKeys};

constexpr std::array<std::string_view, 4> kQueryKeys = {"filters", "offset", "limit", "sort"};
constexpr json::RecordShape kQueryShape{"struct SessionQuery", kQueryKeys};

}  // namespace

SessionFilters parse_history_filters(const json::Node& node) {
  const json::Record r(node, kFilterShape);
  SessionFilters f;
  r.read(0, f.search, json::as_string);
  r.read_optional(1, f.gameId, model::read_game_id);
  r.read_optional(2, f.carKey, json::as_string);
  r.read_optional(3, f.trackKey, json::as_string);
  r.read_optional(4, f.fromMs, json::as_i64);
  r.read_optional(5, f.toMs, json::as_i64);
  r.read_optional(6, f.sessionType, context::read_session_type);
  r.read_optional(7, f.origin, json::as_string);
  r.read(8, f.favoritesOnly, json::as_bool);
  return f;
}

SessionQuery read_session_query(const json::Node& node) {
  const json::Record r(node, kQueryShape);
  SessionQuery q;
  r.read(0, q.filters, parse_history_filters);
  r.read(1, q.offset, json::as_u32);
  r.read(2, q.limit, json::as_u32);
  r.read(3, q.sort, json::as_string);
  return q;
}

Result<SessionQuery> parse_session_query(const json::Value& params) {
  return json::with_text_error(json::read_value(params, read_session_query));
}

}  // namespace varnell_core::storage::history
