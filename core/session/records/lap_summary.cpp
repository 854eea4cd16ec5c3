#include "session/records/lap_summary.h"

#include <array>
#include <cmath>
#include <limits>

#include "json/json.h"
#include "json/reader_helpers.h"
#include "json/record.h"
#include "model/setup_item_json.h"

namespace varnell_core::session::records {

namespace {

constexpr std::array<std::string_view, 19> kSummaryKeys = {
    "lapId",         "number",      "timeMs",         "estimated",   "valid",
    "invalidReason", "fuelUsed",    "avgSpeed",       "maxSpeed",    "fullThrottlePct",
    "brakingPct",    "coastingPct", "offTrackEvents", "sectorTimes", "hasSamples",
    "hasTrace",      "setup",       "rewinds",        "drift"};
enum SummaryKey : std::size_t {
  kLapId,
  kNumber,
  kTimeMs,
  kEstimated,
  kValid,
  kInvalidReason,
  kFuelUsed,
  kAvgSpeed,
  kMaxSpeed,
  kFullThrottlePct,
  kBrakingPct,
  kCoastingPct,
  kOffTrackEvents,
  kSectorTimes,
  kHasSamples,
  kHasTrace,
  kSetup,
  kRewinds,
  kDrift,
};
constexpr json::RecordShape kSummaryShape{"struct LapSummary", kSummaryKeys};

// A float figure; null is the writer's form of a non-finite one and reads as NaN.
double figure(const json::Node& node) {
  if (node.is_null()) return std::numeric_limits<double>::quiet_NaN();
  return json::as_f64(node);
}

}  // namespace

void write_lap_summary(json::Writer& out, const LapSummary& s) {
  out.begin_object();
  out.key("lapId").string(s.lapId);
  out.key("number").integer(s.number);
  out.key("timeMs").f64(s.timeMs);
  out.key("estimated").boolean(s.estimated);
  out.key("valid").boolean(s.valid);
  out.key("invalidReason").optional(s.invalidReason, &json::Writer::string);
  out.key("fuelUsed").optional_f64(s.fuelUsed);
  out.key("avgSpeed").f64(s.avgSpeed);
  out.key("maxSpeed").f64(s.maxSpeed);
  out.key("fullThrottlePct").f64(s.fullThrottlePct);
  out.key("brakingPct").f64(s.brakingPct);
  out.key("coastingPct").f64(s.coastingPct);
  out.key("offTrackEvents").uinteger(s.offTrackEvents);
  out.key("sectorTimes").begin_array();
  for (const auto& t : s.sectorTimes) out.optional_f64(t);
  out.end_array();
  out.key("hasSamples").boolean(s.hasSamples);
  out.key("hasTrace").boolean(s.hasTrace);
  if (s.setup) {
    out.key("setup");
    model::write_setup_items(out, *s.setup);
  }
  out.key("rewinds").uinteger(s.rewinds);
  out.key("drift").boolean(s.drift);
  out.end_object();
}

std::string serialize_lap_summary(const LapSummary& summary) {
  return json::written_text(summary, write_lap_summary);
}

json::Value lap_summary_value(const LapSummary& summary) {
  return json::parse_written(serialize_lap_summary(summary));
}

LapSummary read_lap_summary(const json::Node& node) {
  const json::Record r(node, kSummaryShape);
  LapSummary s;
  r.read(kLapId, s.lapId, json::as_string);
  r.read(kNumber, s.number, json::as_i32);
  r.read(kTimeMs, s.timeMs, figure);
  r.read(kEstimated, s.estimated, json::as_bool);
  r.read(kValid, s.valid, json::as_bool);
  r.read_optional(kInvalidReason, s.invalidReason, json::as_string);
  r.read_optional(kFuelUsed, s.fuelUsed, json::as_f64);
  r.read(kAvgSpeed, s.avgSpeed, figure);
  r.read(kMaxSpeed, s.maxSpeed, figure);
  r.read(kFullThrottlePct, s.fullThrottlePct, figure);
  r.read(kBrakingPct, s.brakingPct, figure);
  r.read(kCoastingPct, s.coastingPct, figure);
  r.read(kOffTrackEvents, s.offTrackEvents, json::as_u32);
  r.read(kSectorTimes, s.sectorTimes,
         [](const json::Node& n) { return json::as_array(n, json::optional_of(json::as_f64)); });
  r.read(kHasSamples, s.hasSamples, json::as_bool);
  r.read(kHasTrace, s.hasTrace, json::as_bool);
  r.read(kSetup, s.setup, [](const json::Node& n) { return model::read_setup_items(n); });
  r.read(kRewinds, s.rewinds, json::as_u32);
  r.read(kDrift, s.drift, json::as_bool);
  r.require({kNumber, kTimeMs, kEstimated, kValid, kAvgSpeed, kMaxSpeed, kFullThrottlePct,
             kBrakingPct, kCoastingPct, kOffTrackEvents, kSectorTimes, kHasSamples});
  return s;
}

Result<LapSummary, json::Error> deserialize_lap_summary(std::string_view text) {
  return json::read_text(text, read_lap_summary);
}

Result<LapSummary, json::Error> deserialize_lap_summary_value(const json::Value& value) {
  return json::read_value(value, read_lap_summary);
}

}  // namespace varnell_core::session::records
