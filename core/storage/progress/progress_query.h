#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "json/json_fwd.h"
#include "model/game_id.h"

// The parameters that name one context (game, car, track) and an optional range of start
// times: the lap-time progress and the corner-by-corner progress read them alike.
namespace varnell_core::storage::progress {

// Members keep their JSON keys.
struct ProgressQuery {
  model::GameId gameId = model::GameId::Gt7;
  std::string carKey;
  std::string trackKey;
  std::optional<std::int64_t> fromMs;  // Unix ms, inclusive; none: no lower bound
  std::optional<std::int64_t> toMs;    // Unix ms, inclusive; none: no upper bound

  bool operator==(const ProgressQuery&) const = default;
};

// An object (keys that are no field ignored, a repeated field refused) or an array of the
// five values in field order. `gameId`, `carKey` and `trackKey` are required; types are
// strict (one of the ten game ids, strings, integers; null for an unset bound). The error
// is the JSON reader's message ("missing field `trackKey`"), without position. Empty keys
// pass here: the queries refuse them.
Result<ProgressQuery> parse_progress_query(const json::Value& params);

// The reader itself, for records that hold a query; throws json::ReadError.
ProgressQuery read_progress_query(const json::Node& node);

}  // namespace varnell_core::storage::progress
