#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "context/session_context.h"
#include "json/json_fwd.h"
#include "model/game_id.h"

// The parameters of the session history: filters, paging and order, read strictly from the
// request's JSON (an object, or an array of the values in field order; keys that are no
// field are ignored).
namespace varnell_core::storage::history {

// What the sessions must match; unset filters match everything.
struct SessionFilters {
  std::string search;  // free text in title, car, track, notes and driver
  std::optional<model::GameId> gameId;
  std::optional<std::string> carKey;
  std::optional<std::string> trackKey;
  std::optional<std::int64_t> fromMs;  // Unix ms, inclusive
  std::optional<std::int64_t> toMs;    // Unix ms, inclusive
  std::optional<context::SessionType> sessionType;
  std::optional<std::string> origin;  // "all", "own" or "imported"; checked by the query
  bool favoritesOnly = false;
};

struct SessionQuery {
  SessionFilters filters;
  std::uint32_t offset = 0;
  std::uint32_t limit = 50;     // used clamped to 1..100
  std::string sort = "newest";  // "newest" or "oldest"; checked by the query
};

// Inside a typed-record reader (throws the kit's ReadError). Types are strict: `offset` and
// `limit` unsigned 32-bit integers, `fromMs` and `toMs` signed 64-bit integers, `gameId`
// one of the ten ids, `sessionType` one of the five types. Null unsets an optional filter
// and is refused for `search`, `favoritesOnly`, `filters`, `offset`, `limit` and `sort`.
SessionFilters parse_history_filters(const json::Node& node);
SessionQuery read_session_query(const json::Node& node);

// The request's params as a SessionQuery, or the JSON reader's message.
Result<SessionQuery> parse_session_query(const json::Value& params);

}  // namespace varnell_core::storage::history
