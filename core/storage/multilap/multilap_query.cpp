/*
 * Turns the JSON parameters of a multi-lap comparison into a typed query. parse_multilap_query
 * applies read_multilap_query to the value, whose record form runs one reader per field; the laps
 * reader goes through read_lap_selection for each array element. What a reader refuses reaches the
 * caller as a text error in the Result.
 */
#include "storage/multilap/multilap_query.h"

#include <array>
#include <string_view>

#include "json/record_form.h"

namespace varnell_core::storage::multilap {

namespace {

// The order is a contract: read_alignment takes index 0 as Distance and alignment_text writes
// Distance from index 0, so swapping the two texts would invert both directions alike.
constexpr std::array<std::string_view, 2> kAlignments = {"distance", "time"};

Alignment read_alignment(const json::Node& node) {
  return json::as_enum(node, kAlignments) == 0 ? Alignment::Distance : Alignment::Time;
}

std::vector<LapSelection> read_selections(const json::Node& node) {
  return json::as_array(node, read_lap_selection);
}

std::vector<std::string> read_channels(const json::Node& node) {
  return json::as_array(node, json::as_string);
}

constexpr json::RecordForm kLapSelectionForm{
    "struct LapSelection", json::kStrictRecord,
    json::required("sessionId", &LapSelection::sessionId, json::as_string),
    json::required("lapId", &LapSelection::lapId, json::as_string)};

constexpr json::RecordForm kMultiLapQueryForm{
    "struct MultiLapQuery", json::kStrictRecord,
    json::required("laps", &MultiLapQuery::laps, read_selections),
    json::required("channels", &MultiLapQuery::channels, read_channels),
    json::required("alignment", &MultiLapQuery::alignment, read_alignment)};

}  // namespace

std::string_view alignment_text(Alignment alignment) {
  return kAlignments[alignment == Alignment::Distance ? 0 : 1];
}

LapSelection read_lap_selection(const json::Node& node) { return kLapSelectionForm(node); }

MultiLapQuery read_multilap_query(const json::Node& node) { return kMultiLapQueryForm(node); }

Result<MultiLapQuery> parse_multilap_query(const json::Value& params) {
  return json::with_text_error(json::read_value(params, read_multilap_query));
}

}  // namespace varnell_core::storage::multilap
