#include "storage/progress/progress_query.h"

#include <array>
#include <string_view>

#include "json/record.h"

namespace varnell_core::storage::progress {

namespace {

constexpr std::array<std::string_view, 5> kKeys = {"gameId", "carKey", "trackKey", "fromMs",
                                                   "toMs"};
constexpr json::RecordShape kShape{"struct ProgressQuery", kKeys, json::ArrayLength::Exact};

}  // namespace

ProgressQuery read_progress_query(const json::Node& node) {
  const json::Record r(node, kShape);
  ProgressQuery q;
  r.read(0, q.gameId, model::read_game_id);
  r.read(1, q.carKey, json::as_string);
  r.read(2, q.trackKey, json::as_string);
  r.read_optional(3, q.fromMs, json::as_i64);
  r.read_optional(4, q.toMs, json::as_i64);
  r.require({0, 1, 2});
  return q;
}

Result<ProgressQuery> parse_progress_query(const json::Value& params) {
  return json::with_text_error(json::read_value(params, read_progress_query));
}

}  // namespace varnell_core::storage::progress
