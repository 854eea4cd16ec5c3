#include "model/standings_json.h"

#include <array>
#include <cmath>

#include "json/reader_helpers.h"
#include "json/record.h"

namespace varnell_core::model {

namespace {

constexpr std::array<std::string_view, 21> kKeys = {
    "position",    "name",      "team",      "number",      "class",    "classPosition",
    "laps",        "lastLapMs", "bestLapMs", "gapMs",       "lapsDown", "intervalMs",
    "inPit",       "pitStops",  "tyre",      "tyreAgeLaps", "out",      "player",
    "lapFraction", "x",         "z"};
constexpr json::RecordShape kShape{"struct CarStanding", kKeys, json::ArrayLength::Exact};

std::size_t at(CarStandingField f) { return static_cast<std::size_t>(f); }

// Left out when absent; null when not finite.
void optional_place(json::Writer& out, std::string_view key, const std::optional<float>& v) {
  if (v) out.key(key).f32(*v);
}

CarStanding read_one(const json::Node& node) {
  using F = CarStandingField;
  const json::Record r(node, kShape);
  CarStanding c;
  r.read(at(F::Position), c.position, json::as_u32);
  r.read(at(F::Name), c.name, json::as_string);
  r.read(at(F::Team), c.team, json::optional_of(json::as_string));
  r.read(at(F::Number), c.number, json::optional_of(json::as_string));
  r.read(at(F::Class), c.class_, json::optional_of(json::as_string));
  r.read(at(F::ClassPosition), c.classPosition, json::optional_of(json::as_u32));
  r.read(at(F::Laps), c.laps, json::optional_of(json::as_u32));
  r.read(at(F::LastLapMs), c.lastLapMs, json::optional_of(json::as_f64));
  r.read(at(F::BestLapMs), c.bestLapMs, json::optional_of(json::as_f64));
  r.read(at(F::GapMs), c.gapMs, json::optional_of(json::as_f64));
  r.read(at(F::LapsDown), c.lapsDown, json::optional_of(json::as_u32));
  r.read(at(F::IntervalMs), c.intervalMs, json::optional_of(json::as_f64));
  r.read(at(F::InPit), c.inPit, json::as_bool);
  r.read(at(F::PitStops), c.pitStops, json::optional_of(json::as_u32));
  r.read(at(F::Tyre), c.tyre, json::optional_of(json::as_string));
  r.read(at(F::TyreAgeLaps), c.tyreAgeLaps, json::optional_of(json::as_u32));
  r.read(at(F::Out), c.out, json::as_bool);
  r.read(at(F::Player), c.player, json::as_bool);
  r.read(at(F::LapFraction), c.lapFraction, json::optional_of(json::as_finite_f32));
  r.read(at(F::X), c.x, json::optional_of(json::as_finite_f32));
  r.read(at(F::Z), c.z, json::optional_of(json::as_finite_f32));
  r.require({at(F::Position), at(F::Name), at(F::InPit), at(F::Out), at(F::Player)});
  return c;
}

}  // namespace

CarStandingField car_standing_field(std::string_view key) {
  for (std::size_t i = 0; i < kKeys.size(); ++i)
    if (kKeys[i] == key) return static_cast<CarStandingField>(i);
  return CarStandingField::Skip;
}

void write_car_standing(json::Writer& out, const CarStanding& c) {
  out.begin_object();
  out.key("position").uinteger(c.position);
  out.key("name").string(c.name);
  out.key("team").optional(c.team, &json::Writer::string);
  out.key("number").optional(c.number, &json::Writer::string);
  out.key("class").optional(c.class_, &json::Writer::string);
  out.key("classPosition").optional(c.classPosition, &json::Writer::uinteger);
  out.key("laps").optional(c.laps, &json::Writer::uinteger);
  out.key("lastLapMs").optional_f64(c.lastLapMs);
  out.key("bestLapMs").optional_f64(c.bestLapMs);
  out.key("gapMs").optional_f64(c.gapMs);
  out.key("lapsDown").optional(c.lapsDown, &json::Writer::uinteger);
  out.key("intervalMs").optional_f64(c.intervalMs);
  out.key("inPit").boolean(c.inPit);
  out.key("pitStops").optional(c.pitStops, &json::Writer::uinteger);
  out.key("tyre").optional(c.tyre, &json::Writer::string);
  out.key("tyreAgeLaps").optional(c.tyreAgeLaps, &json::Writer::uinteger);
  out.key("out").boolean(c.out);
  out.key("player").boolean(c.player);
  optional_place(out, "lapFraction", c.lapFraction);
  optional_place(out, "x", c.x);
  optional_place(out, "z", c.z);
  out.end_object();
}

void standings_to_json(const CarStanding& car, std::string& out) {
  json::Writer w;
  write_car_standing(w, car);
  out += w.text();
}

void write_standings(json::Writer& out, const std::vector<CarStanding>& cars) {
  out.array(cars, write_car_standing);
}

std::string standings_list_json(const std::vector<CarStanding>& cars) {
  return json::written_text(cars, write_standings);
}

std::vector<CarStanding> read_car_standings(const json::Node& node) {
  return json::as_array(node, read_one);
}

Result<std::vector<CarStanding>, json::Error> read_car_standings(std::string_view text) {
  return json::read_text(text, [](const json::Node& n) { return read_car_standings(n); });
}

}  // namespace varnell_core::model
