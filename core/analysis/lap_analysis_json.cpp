#include "analysis/lap_analysis_json.h"

#include <array>
#include <limits>

#include "json/record.h"

namespace varnell_core::analysis {

namespace {

// ---------------------------------------------------------------------------------------
// Writing

void write_zone(json::Writer& w, const BrakeZone& z) {
  w.begin_object();
  w.key("startM").f64(z.startM);
  w.key("startFrac").f64(z.startFrac);
  w.key("endM").f64(z.endM);
  w.key("startMs").f64(z.startMs);
  w.key("entrySpeed").f64(z.entrySpeed);
  w.key("minSpeed").f64(z.minSpeed);
  w.key("minSpeedM").f64(z.minSpeedM);
  w.key("peakBrake").f64(z.peakBrake);
  w.key("timeToPeakS").f64(z.timeToPeakS);
  w.key("durationS").f64(z.durationS);
  w.key("trailS").optional_f64(z.trailS);
  w.key("coastS").f64(z.coastS);
  w.key("fullThrottleM").optional_f64(z.fullThrottleM);
  w.key("gearEntry").optional_f64(z.gearEntry);
  w.key("gearMin").optional_f64(z.gearMin);
  w.key("lockup").optional(z.lockup, &json::Writer::boolean);
  w.key("abs").optional(z.abs, &json::Writer::boolean);
  w.end_object();
}

// A record whose fields are all optional floats (Wheel, EngineSummary, Dynamics): its key
// names paired with its members, in declaration order.
template <class T, std::size_t N>
struct FigureFields {
  std::string_view expected;  // names the record in read errors
  std::array<std::string_view, N> names;
  std::array<std::optional<double> T::*, N> members;
};

constexpr FigureFields<Wheel, 6> kWheelFields{
    "struct Wheel",
    {"tempAvg", "tempMax", "pressureAvg", "wearStart", "wearEnd", "brakeTempMax"},
    {&Wheel::tempAvg, &Wheel::tempMax, &Wheel::pressureAvg, &Wheel::wearStart, &Wheel::wearEnd,
     &Wheel::brakeTempMax}};
constexpr FigureFields<EngineSummary, 5> kEngineFields{
    "struct EngineSummary",
    {"maxRpm", "limiterPct", "waterMax", "oilMax", "oilPressureMin"},
    {&EngineSummary::maxRpm, &EngineSummary::limiterPct, &EngineSummary::waterMax,
     &EngineSummary::oilMax, &EngineSummary::oilPressureMin}};
constexpr FigureFields<Dynamics, 4> kDynamicsFields{
    "struct Dynamics",
    {"maxLateralG", "maxBrakingG", "maxSteeringDeg", "maxSteeringPct"},
    {&Dynamics::maxLateralG, &Dynamics::maxBrakingG, &Dynamics::maxSteeringDeg,
     &Dynamics::maxSteeringPct}};

template <class T, std::size_t N>
void write_figures(json::Writer& w, const FigureFields<T, N>& fields, const T& record) {
  w.begin_object();
  for (std::size_t i = 0; i < N; ++i)
    w.key(fields.names[i]).optional_f64(record.*fields.members[i]);
  w.end_object();
}

// ---------------------------------------------------------------------------------------
// Reading

// Plain floats: a number, or null for a value that was not finite when written (see header).
double plain_f64(const json::Node& n) {
  return n.is_null() ? std::numeric_limits<double>::quiet_NaN() : json::as_f64(n);
}

constexpr std::string_view kZoneFields[] = {
    "startM",        "startFrac", "endM",        "startMs",   "entrySpeed", "minSpeed",
    "minSpeedM",     "peakBrake", "timeToPeakS", "durationS", "trailS",     "coastS",
    "fullThrottleM", "gearEntry", "gearMin",     "lockup",    "abs",
};
// Stored analyses are read as they were written: a surplus value is refused at its array.
constexpr json::RecordShape kZoneShape{"struct BrakeZone", kZoneFields, json::ArrayLength::AtMost};

BrakeZone read_zone(const json::Node& node) {
  const json::Record f(node, kZoneShape);
  BrakeZone z;
  f.read(0, z.startM, plain_f64);
  f.read(1, z.startFrac, plain_f64);
  f.read(2, z.endM, plain_f64);
  f.read(3, z.startMs, plain_f64);
  f.read(4, z.entrySpeed, plain_f64);
  f.read(5, z.minSpeed, plain_f64);
  f.read(6, z.minSpeedM, plain_f64);
  f.read(7, z.peakBrake, plain_f64);
  f.read(8, z.timeToPeakS, plain_f64);
  f.read(9, z.durationS, plain_f64);
  f.read_optional(10, z.trailS, json::as_f64);
  f.read(11, z.coastS, plain_f64);
  f.read_optional(12, z.fullThrottleM, json::as_f64);
  f.read_optional(13, z.gearEntry, json::as_f64);
  f.read_optional(14, z.gearMin, json::as_f64);
  f.read_optional(15, z.lockup, json::as_bool);
  f.read_optional(16, z.abs, json::as_bool);
  return z;
}

template <class T, std::size_t N>
T read_figures(const json::Node& node, const FigureFields<T, N>& fields) {
  const json::RecordShape shape{fields.expected, fields.names, json::ArrayLength::AtMost};
  const json::Record f(node, shape);
  T record;
  for (std::size_t i = 0; i < N; ++i) f.read_optional(i, record.*fields.members[i], json::as_f64);
  return record;
}

std::optional<std::array<Wheel, 4>> read_wheels(const json::Node& node) {
  if (node.is_null()) return std::nullopt;
  if (!node.is_array()) json::fail_type(node, "an array of 4 wheels");
  if (node.items.size() != 4)
    json::fail_at(node, "invalid length " + std::to_string(node.items.size()) +
                            ", expected an array of 4 wheels");
  std::array<Wheel, 4> wheels;
  for (std::size_t i = 0; i < 4; ++i) wheels[i] = read_figures(node.items[i], kWheelFields);
  return wheels;
}

constexpr std::string_view kAidsFields[] = {"lockups", "wheelspins", "absS", "tcS", "offTracks"};
constexpr json::RecordShape kAidsShape{"struct Aids", kAidsFields, json::ArrayLength::AtMost};

Aids read_aids(const json::Node& node) {
  const json::Record f(node, kAidsShape);
  Aids a;
  f.read_optional(0, a.lockups, json::as_u32);
  f.read_optional(1, a.wheelspins, json::as_u32);
  f.read_optional(2, a.absS, json::as_f64);
  f.read_optional(3, a.tcS, json::as_f64);
  f.read_optional(4, a.offTracks, json::as_u32);
  return a;
}

constexpr std::string_view kAnalysisFields[] = {
    "lapId",    "lap",    "timeMs",   "valid",    "lengthM",         "braking",
    "wheels",   "engine", "aids",     "dynamics", "fullThrottlePct", "coastingPct",
    "fuelUsed", "splits", "channels", "inPit",
};
constexpr json::RecordShape kAnalysisShape{"struct LapAnalysis", kAnalysisFields,
                                           json::ArrayLength::AtMost};

}  // namespace

std::string write_lap_analysis_json(const LapAnalysis& a) {
  json::Writer w;
  w.begin_object();
  w.key("lapId").string(a.lapId);
  w.key("lap").integer(a.lap);
  w.key("timeMs").f64(a.timeMs);
  w.key("valid").boolean(a.valid);
  w.key("lengthM").f64(a.lengthM);
  w.key("braking").array(a.braking, write_zone);
  w.key("wheels");
  if (a.wheels) {
    w.begin_array();
    for (const Wheel& wheel : *a.wheels) write_figures(w, kWheelFields, wheel);
    w.end_array();
  } else {
    w.null();
  }
  w.key("engine");
  write_figures(w, kEngineFields, a.engine);
  w.key("aids").begin_object();
  w.key("lockups").optional(a.aids.lockups, &json::Writer::uinteger);
  w.key("wheelspins").optional(a.aids.wheelspins, &json::Writer::uinteger);
  w.key("absS").optional_f64(a.aids.absS);
  w.key("tcS").optional_f64(a.aids.tcS);
  w.key("offTracks").optional(a.aids.offTracks, &json::Writer::uinteger);
  w.end_object();
  w.key("dynamics");
  write_figures(w, kDynamicsFields, a.dynamics);
  w.key("fullThrottlePct").optional_f64(a.fullThrottlePct);
  w.key("coastingPct").optional_f64(a.coastingPct);
  w.key("fuelUsed").optional_f64(a.fuelUsed);
  w.key("splits").array(a.splits, &json::Writer::f64);
  w.key("channels").array(a.channels, &json::Writer::string);
  w.key("inPit").boolean(a.inPit);
  w.end_object();
  return w.take();
}

json::Value lap_analysis_value(const LapAnalysis& analysis) {
  return json::parse_written(write_lap_analysis_json(analysis));
}

LapAnalysis read_lap_analysis_node(const json::Node& node) {
  const json::Record f(node, kAnalysisShape);
  LapAnalysis a;
  f.read(0, a.lapId, json::as_string);
  f.read(1, a.lap, json::as_i32);
  f.read(2, a.timeMs, plain_f64);
  f.read(3, a.valid, json::as_bool);
  f.read(4, a.lengthM, plain_f64);
  f.read(5, a.braking, [](const json::Node& n) { return json::as_array(n, read_zone); });
  f.read(6, a.wheels, read_wheels);
  f.read(7, a.engine, [](const json::Node& n) { return read_figures(n, kEngineFields); });
  f.read(8, a.aids, read_aids);
  f.read(9, a.dynamics, [](const json::Node& n) { return read_figures(n, kDynamicsFields); });
  f.read_optional(10, a.fullThrottlePct, json::as_f64);
  f.read_optional(11, a.coastingPct, json::as_f64);
  f.read_optional(12, a.fuelUsed, json::as_f64);
  f.read(13, a.splits, [](const json::Node& n) { return json::as_array(n, plain_f64); });
  f.read(14, a.channels, [](const json::Node& n) { return json::as_array(n, json::as_string); });
  f.read(15, a.inPit, json::as_bool);
  return a;
}

Result<LapAnalysis, json::Error> read_lap_analysis(std::string_view text) {
  return json::read_text(text, read_lap_analysis_node);
}

}  // namespace varnell_core::analysis
