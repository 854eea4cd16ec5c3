/*
 * Maps a LapAnalysis to and from JSON through constexpr tables that tie each key to a member and
 * its reader, so one table serves both directions. The tables of the nested records act as reader
 * and writer of their field in kAnalysisForm, which is why they are defined before it. On reading,
 * text passes through json::read_text to read_lap_analysis_node, which applies kAnalysisForm.
 * Writing runs the same table, and the value tree is made by parsing the written text.
 */
#include "analysis/lap_analysis_json.h"

#include <array>
#include <limits>

#include "json/record_form.h"

namespace varnell_core::analysis {

namespace {

// Plain floats: a number, or null for a value that was not finite when written (see header).
double plain_f64(const json::Node& n) {
  // NaN is used because the member is a plain double with no absent state, and 0 would pass for a
  // real figure. An infinity does not survive the round trip: it was written as null and comes
  // back as NaN.
  return n.is_null() ? std::numeric_limits<double>::quiet_NaN() : json::as_f64(n);
}

// Stored analyses are read as they were written: a surplus value is refused at its array.
constexpr json::RecordRules kStoredRules{json::ArrayLength::AtMost, json::UnknownKeys::Skip};

// The order of the fields is part of the format: keys are written in it, and the positional array
// form is read by it, so moving or inserting a field changes the meaning of arrays already stored.
// Plain doubles go through plain_f64 so that null is accepted; the optional members use the
// stricter json readers.
constexpr json::RecordForm kZoneForm{
    "struct BrakeZone",
    kStoredRules,
    json::field("startM", &BrakeZone::startM, plain_f64),
    json::field("startFrac", &BrakeZone::startFrac, plain_f64),
    json::field("endM", &BrakeZone::endM, plain_f64),
    json::field("startMs", &BrakeZone::startMs, plain_f64),
    json::field("entrySpeed", &BrakeZone::entrySpeed, plain_f64),
    json::field("minSpeed", &BrakeZone::minSpeed, plain_f64),
    json::field("minSpeedM", &BrakeZone::minSpeedM, plain_f64),
    json::field("peakBrake", &BrakeZone::peakBrake, plain_f64),
    json::field("timeToPeakS", &BrakeZone::timeToPeakS, plain_f64),
    json::field("durationS", &BrakeZone::durationS, plain_f64),
    json::field("trailS", &BrakeZone::trailS, json::as_f64),
    json::field("coastS", &BrakeZone::coastS, plain_f64),
    json::field("fullThrottleM", &BrakeZone::fullThrottleM, json::as_f64),
    json::field("gearEntry", &BrakeZone::gearEntry, json::as_f64),
    json::field("gearMin", &BrakeZone::gearMin, json::as_f64),
    json::field("lockup", &BrakeZone::lockup, json::as_bool),
    json::field("abs", &BrakeZone::abs, json::as_bool)};

// Serves both read_wheels and write_wheels. As each member is optional, {} or [] reads as a wheel
// without figures.
constexpr json::RecordForm kWheelForm{
    "struct Wheel",
    kStoredRules,
    json::field("tempAvg", &Wheel::tempAvg, json::as_f64),
    json::field("tempMax", &Wheel::tempMax, json::as_f64),
    json::field("pressureAvg", &Wheel::pressureAvg, json::as_f64),
    json::field("wearStart", &Wheel::wearStart, json::as_f64),
    json::field("wearEnd", &Wheel::wearEnd, json::as_f64),
    json::field("brakeTempMax", &Wheel::brakeTempMax, json::as_f64)};

constexpr json::RecordForm kEngineForm{
    "struct EngineSummary",
    kStoredRules,
    json::field("maxRpm", &EngineSummary::maxRpm, json::as_f64),
    json::field("limiterPct", &EngineSummary::limiterPct, json::as_f64),
    json::field("waterMax", &EngineSummary::waterMax, json::as_f64),
    json::field("oilMax", &EngineSummary::oilMax, json::as_f64),
    json::field("oilPressureMin", &EngineSummary::oilPressureMin, json::as_f64)};

// Episode counts are read as whole unsigned numbers, the two durations as fractional seconds.
constexpr json::RecordForm kAidsForm{"struct Aids",
                                     kStoredRules,
                                     json::field("lockups", &Aids::lockups, json::as_u32),
                                     json::field("wheelspins", &Aids::wheelspins, json::as_u32),
                                     json::field("absS", &Aids::absS, json::as_f64),
                                     json::field("tcS", &Aids::tcS, json::as_f64),
                                     json::field("offTracks", &Aids::offTracks, json::as_u32)};

constexpr json::RecordForm kDynamicsForm{
    "struct Dynamics",
    kStoredRules,
    json::field("maxLateralG", &Dynamics::maxLateralG, json::as_f64),
    json::field("maxBrakingG", &Dynamics::maxBrakingG, json::as_f64),
    json::field("maxSteeringDeg", &Dynamics::maxSteeringDeg, json::as_f64),
    json::field("maxSteeringPct", &Dynamics::maxSteeringPct, json::as_f64)};

// The four wheels (fl, fr, rl, rr) or null; any other length is refused.
std::optional<std::array<Wheel, 4>> read_wheels(const json::Node& node) {
  // null is what write_wheels emits for absent wheels, so that state survives a round trip.
  if (node.is_null()) return std::nullopt;
  if (!node.is_array()) json::fail_type(node, "an array of 4 wheels");
  // Exactly four are required, where kStoredRules alone would accept a shorter array: three wheels
  // fail with "invalid length 3, expected an array of 4 wheels". The loop below indexes items 0 to
  // 3 without checking, so it depends on this test.
  if (node.items.size() != 4)
    json::fail_at(node, "invalid length " + std::to_string(node.items.size()) +
                            ", expected an array of 4 wheels");
  std::array<Wheel, 4> wheels;
  for (std::size_t i = 0; i < 4; ++i) wheels[i] = kWheelForm(node.items[i]);
  return wheels;
}

void write_wheels(json::Writer& w, const std::optional<std::array<Wheel, 4>>& wheels) {
  if (wheels)
    w.array(*wheels, kWheelForm);
  else
    w.null();
}

// The zone table is passed twice, first as the reader of an element and then as its writer.
constexpr auto kZones = json::list_of(kZoneForm, kZoneForm);

// Nested records, the zone list and the wheels pass a reader and a writer; the other fields pass
// only a reader. A new LapAnalysis member needs a line here or it is lost on writing. Adding it at
// the end keeps older positional arrays readable, since missing trailing values take their
// defaults.
constexpr json::RecordForm kAnalysisForm{
    "struct LapAnalysis",
    kStoredRules,
    json::field("lapId", &LapAnalysis::lapId, json::as_string),
    json::field("lap", &LapAnalysis::lap, json::as_i32),
    json::field("timeMs", &LapAnalysis::timeMs, plain_f64),
    json::field("valid", &LapAnalysis::valid, json::as_bool),
    json::field("lengthM", &LapAnalysis::lengthM, plain_f64),
    json::field("braking", &LapAnalysis::braking, kZones, kZones),
    json::field("wheels", &LapAnalysis::wheels, read_wheels, write_wheels),
    json::field("engine", &LapAnalysis::engine, kEngineForm, kEngineForm),
    json::field("aids", &LapAnalysis::aids, kAidsForm, kAidsForm),
    json::field("dynamics", &LapAnalysis::dynamics, kDynamicsForm, kDynamicsForm),
    json::field("fullThrottlePct", &LapAnalysis::fullThrottlePct, json::as_f64),
    json::field("coastingPct", &LapAnalysis::coastingPct, json::as_f64),
    json::field("fuelUsed", &LapAnalysis::fuelUsed, json::as_f64),
    json::field("splits", &LapAnalysis::splits, json::list_of(plain_f64)),
    json::field("channels", &LapAnalysis::channels, json::list_of(json::as_string)),
    json::field("inPit", &LapAnalysis::inPit, json::as_bool)};

}  // namespace

std::string write_lap_analysis_json(const LapAnalysis& analysis) {
  return kAnalysisForm.write(analysis);
}

json::Value lap_analysis_value(const LapAnalysis& analysis) {
  // Going through the text means that tree and text both come from kAnalysisForm and cannot drift
  // apart, at the cost of a write and a parse on each call.
  return json::parse_written(write_lap_analysis_json(analysis));
}

// Has no Result in its signature, so a bad node surfaces as the json helpers' exception;
// read_lap_analysis is the form that returns an error.
LapAnalysis read_lap_analysis_node(const json::Node& node) { return kAnalysisForm(node); }

Result<LapAnalysis, json::Error> read_lap_analysis(std::string_view text) {
  return json::read_text(text, read_lap_analysis_node);
}

}  // namespace varnell_core::analysis
