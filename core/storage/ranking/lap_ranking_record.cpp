#include "storage/ranking/lap_ranking_record.h"

#include <array>

#include "json/record.h"
#include "storage/db/row_reader.h"

namespace varnell_core::storage::ranking {

namespace {

constexpr std::array<std::string_view, 13> kKeys = {
    "sourceSessionId",  "lapId",       "completedMs",      "timeMs",  "gameId",
    "trackKey",         "trackName",   "carKey",           "carName", "vehicleClassKey",
    "vehicleClassName", "sessionType", "consentGeneration"};
constexpr json::RecordShape kShape{"struct LapRankingRecord", kKeys};

void optional_text(json::Writer& out, std::string_view key, const std::optional<std::string>& v) {
  out.key(key);
  v ? out.string(*v) : out.null();
}

}  // namespace

std::string serialize_lap_ranking_record(const LapRankingRecord& r) {
  json::Writer out;
  out.begin_object();
  out.key("sourceSessionId").string(r.sourceSessionId);
  out.key("lapId").string(r.lapId);
  out.key("completedMs").integer(r.completedMs);
  out.key("timeMs").f64(r.timeMs);
  out.key("gameId").string(r.gameId);
  out.key("trackKey").string(r.trackKey);
  out.key("trackName").string(r.trackName);
  out.key("carKey").string(r.carKey);
  out.key("carName").string(r.carName);
  optional_text(out, "vehicleClassKey", r.vehicleClassKey);
  optional_text(out, "vehicleClassName", r.vehicleClassName);
  out.key("sessionType").string(r.sessionType);
  out.key("consentGeneration").integer(r.consentGeneration);
  out.end_object();
  return out.take();
}

LapRankingRecord read_lap_ranking_record(const json::Node& node) {
  const json::Record f(node, kShape);
  LapRankingRecord r;
  f.read(0, r.sourceSessionId, json::as_string);
  f.read(1, r.lapId, json::as_string);
  f.read(2, r.completedMs, json::as_i64);
  f.read(3, r.timeMs, json::as_f64);
  f.read(4, r.gameId, json::as_string);
  f.read(5, r.trackKey, json::as_string);
  f.read(6, r.trackName, json::as_string);
  f.read(7, r.carKey, json::as_string);
  f.read(8, r.carName, json::as_string);
  f.read_optional(9, r.vehicleClassKey, json::as_string);
  f.read_optional(10, r.vehicleClassName, json::as_string);
  f.read(11, r.sessionType, json::as_string);
  f.read(12, r.consentGeneration, json::as_i64);
  f.require({0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 12});
  return r;
}

Result<LapRankingRecord, json::Error> parse_lap_ranking_record(std::string_view text) {
  return json::read_text(text, read_lap_ranking_record);
}

db::DbResult<LapRankingRecord> next_ranking_outbox_row(const db::Statement& row) {
  return db::json_record(row, 0, parse_lap_ranking_record);
}

}  // namespace varnell_core::storage::ranking
