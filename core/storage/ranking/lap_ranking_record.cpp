/*
 * Converts a queued ranking lap to and from its stored JSON text. One record form drives both
 * directions, so keys and types cannot drift apart between writing and reading. Rows of the outbox
 * go through next_ranking_outbox_row, which applies the text parser to their first column.
 */
#include "storage/ranking/lap_ranking_record.h"

#include "json/record_form.h"
#include "storage/db/row_reader.h"

namespace varnell_core::storage::ranking {

namespace {

// The order of the entries is part of the format: it sets the order of the written keys and the
// meaning of each place in the positional form. The two vehicle class entries are the only ones a
// payload may omit.
constexpr json::RecordForm kLapRankingRecordForm{
    "struct LapRankingRecord",
    json::kOpenRecord,
    json::required("sourceSessionId", &LapRankingRecord::sourceSessionId, json::as_string),
    json::required("lapId", &LapRankingRecord::lapId, json::as_string),
    json::required("completedMs", &LapRankingRecord::completedMs, json::as_i64),
    json::required("timeMs", &LapRankingRecord::timeMs, json::as_f64),
    json::required("gameId", &LapRankingRecord::gameId, json::as_string),
    json::required("trackKey", &LapRankingRecord::trackKey, json::as_string),
    json::required("trackName", &LapRankingRecord::trackName, json::as_string),
    json::required("carKey", &LapRankingRecord::carKey, json::as_string),
    json::required("carName", &LapRankingRecord::carName, json::as_string),
    json::field("vehicleClassKey", &LapRankingRecord::vehicleClassKey, json::as_string),
    json::field("vehicleClassName", &LapRankingRecord::vehicleClassName, json::as_string),
    json::required("sessionType", &LapRankingRecord::sessionType, json::as_string),
    json::required("consentGeneration", &LapRankingRecord::consentGeneration, json::as_i64)};

}  // namespace

std::string serialize_lap_ranking_record(const LapRankingRecord& r) {
  return kLapRankingRecordForm.write(r);
}

LapRankingRecord read_lap_ranking_record(const json::Node& node) {
  return kLapRankingRecordForm(node);
}

Result<LapRankingRecord, json::Error> parse_lap_ranking_record(std::string_view text) {
  return json::read_text(text, read_lap_ranking_record);
}

// Expects the payload as the first selected column; a query that puts another column in front
// would break the mapping.
db::DbResult<LapRankingRecord> next_ranking_outbox_row(const db::Statement& row) {
  return db::json_record(row, 0, parse_lap_ranking_record);
}

}  // namespace varnell_core::storage::ranking
