/*
 * Turns a completed lap's record into JSON and back, with one field table driving both directions.
 * The write function puts the object into a document in progress, the serializer wraps that into a
 * whole string, and the value function parses this string again into a tree. In the other
 * direction, both readers that return a Result pass their input to the node reader, which applies
 * the same table.
 */
#include "session/records/lap_summary.h"

#include <array>
#include <cmath>
#include <limits>

#include "json/json.h"
#include "json/reader_helpers.h"
#include "json/record_form.h"
#include "model/setup_item_json.h"

namespace varnell_core::session::records {

namespace {

// A float figure; null is the writer's form of a non-finite one and reads as NaN.
double figure(const json::Node& node) {
  // Tested before the number conversion so that a lap stored with a null time still loads. NaN
  // never equals itself, so such a summary compares unequal even to its own copy.
  if (node.is_null()) return std::numeric_limits<double>::quiet_NaN();
  return json::as_f64(node);
}

// The car setup: null reads as none, and a lap without one is written without the key.
std::optional<std::vector<model::SetupItem>> read_setup(const json::Node& node) {
  return model::read_setup_items(node);
}

// Row order sets the written key order, so moving a row changes the stored text. A record without
// `rewinds` still reads, while one without `hasSamples` fails.
constexpr json::RecordForm kSummaryForm{
    "struct LapSummary",
    json::kOpenRecord,
    json::field("lapId", &LapSummary::lapId, json::as_string),
    json::required("number", &LapSummary::number, json::as_i32),
    json::required("timeMs", &LapSummary::timeMs, figure),
    json::required("estimated", &LapSummary::estimated, json::as_bool),
    json::required("valid", &LapSummary::valid, json::as_bool),
    json::field("invalidReason", &LapSummary::invalidReason, json::as_string),
    json::field("fuelUsed", &LapSummary::fuelUsed, json::as_f64),
    json::required("avgSpeed", &LapSummary::avgSpeed, figure),
    json::required("maxSpeed", &LapSummary::maxSpeed, figure),
    json::required("fullThrottlePct", &LapSummary::fullThrottlePct, figure),
    json::required("brakingPct", &LapSummary::brakingPct, figure),
    json::required("coastingPct", &LapSummary::coastingPct, figure),
    json::required("offTrackEvents", &LapSummary::offTrackEvents, json::as_u32),
    json::required("sectorTimes", &LapSummary::sectorTimes,
                   json::list_of(json::optional_of(json::as_f64))),
    json::required("hasSamples", &LapSummary::hasSamples, json::as_bool),
    json::field("hasTrace", &LapSummary::hasTrace, json::as_bool),
    json::when_set("setup", &LapSummary::setup, read_setup, model::write_setup_items),
    json::field("rewinds", &LapSummary::rewinds, json::as_u32),
    json::field("drift", &LapSummary::drift, json::as_bool)};

}  // namespace

void write_lap_summary(json::Writer& out, const LapSummary& s) { kSummaryForm.write(out, s); }

std::string serialize_lap_summary(const LapSummary& summary) {
  return json::written_text(summary, write_lap_summary);
}

// Going through the text gives the tree the same null and number forms as the stored JSON, at the
// cost of a full write and parse per call.
json::Value lap_summary_value(const LapSummary& summary) {
  return json::parse_written(serialize_lap_summary(summary));
}

LapSummary read_lap_summary(const json::Node& node) { return kSummaryForm(node); }

Result<LapSummary, json::Error> deserialize_lap_summary(std::string_view text) {
  return json::read_text(text, read_lap_summary);
}

Result<LapSummary, json::Error> deserialize_lap_summary_value(const json::Value& value) {
  return json::read_value(value, read_lap_summary);
}

}  // namespace varnell_core::session::records
