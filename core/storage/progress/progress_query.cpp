/*
 * Reads the game, car, track and time range that select a progress context, from an object or a
 * positional array, through one record form shared by both entry points.
 */
#include "storage/progress/progress_query.h"

#include "json/record_form.h"

namespace varnell_core::storage::progress {

namespace {

// The two bounds use `field` rather than `required`, so a query without them still reads and
// leaves both optionals unset.
constexpr json::RecordForm kProgressQueryForm{
    "struct ProgressQuery",
    {json::ArrayLength::Exact, json::UnknownKeys::Skip},
    json::required("gameId", &ProgressQuery::gameId, model::read_game_id),
    json::required("carKey", &ProgressQuery::carKey, json::as_string),
    json::required("trackKey", &ProgressQuery::trackKey, json::as_string),
    json::field("fromMs", &ProgressQuery::fromMs, json::as_i64),
    json::field("toMs", &ProgressQuery::toMs, json::as_i64)};

}  // namespace

ProgressQuery read_progress_query(const json::Node& node) { return kProgressQueryForm(node); }

Result<ProgressQuery> parse_progress_query(const json::Value& params) {
  return json::with_text_error(json::read_value(params, read_progress_query));
}

}  // namespace varnell_core::storage::progress
