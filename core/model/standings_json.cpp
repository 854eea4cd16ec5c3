/*
 * Writes and reads the records of a race standings list. One constant form drives both directions,
 * so the keys, their order and the handling of absent values are stated once. The list functions
 * apply the single-record functions to each car, and the text versions build on the writer and
 * node versions. Apart from that path, car_standing_field looks a key up in its own array, which
 * has to run parallel to the enum.
 */
#include "model/standings_json.h"

#include <array>
#include <cmath>

#include "json/reader_helpers.h"
#include "json/record_form.h"

namespace varnell_core::model {

namespace {

// The index of a key is its CarStandingField number: "laps" stands at 6, as Laps does. Skip has
// the number 21, just past the last key. The form below spells the keys again, so a new field
// needs a change in the enum, here and in the form.
constexpr std::array<std::string_view, 21> kKeys = {
    "position",    "name",      "team",      "number",      "class",    "classPosition",
    "laps",        "lastLapMs", "bestLapMs", "gapMs",       "lapsDown", "intervalMs",
    "inPit",       "pitStops",  "tyre",      "tyreAgeLaps", "out",      "player",
    "lapFraction", "x",         "z"};
// The object form, or the array form with every value: the position, name and the three flags
// are required.
constexpr json::RecordForm kCarStandingForm{
    "struct CarStanding", json::RecordRules{json::ArrayLength::Exact, json::UnknownKeys::Skip},
    json::required("position", &CarStanding::position, json::as_u32),
    json::required("name", &CarStanding::name, json::as_string),
    json::field("team", &CarStanding::team, json::optional_of(json::as_string)),
    json::field("number", &CarStanding::number, json::optional_of(json::as_string)),
    json::field("class", &CarStanding::class_, json::optional_of(json::as_string)),
    json::field("classPosition", &CarStanding::classPosition, json::optional_of(json::as_u32)),
    json::field("laps", &CarStanding::laps, json::optional_of(json::as_u32)),
    json::field("lastLapMs", &CarStanding::lastLapMs, json::optional_of(json::as_f64)),
    json::field("bestLapMs", &CarStanding::bestLapMs, json::optional_of(json::as_f64)),
    json::field("gapMs", &CarStanding::gapMs, json::optional_of(json::as_f64)),
    json::field("lapsDown", &CarStanding::lapsDown, json::optional_of(json::as_u32)),
    json::field("intervalMs", &CarStanding::intervalMs, json::optional_of(json::as_f64)),
    json::required("inPit", &CarStanding::inPit, json::as_bool),
    json::field("pitStops", &CarStanding::pitStops, json::optional_of(json::as_u32)),
    json::field("tyre", &CarStanding::tyre, json::optional_of(json::as_string)),
    json::field("tyreAgeLaps", &CarStanding::tyreAgeLaps, json::optional_of(json::as_u32)),
    json::required("out", &CarStanding::out, json::as_bool),
    json::required("player", &CarStanding::player, json::as_bool),
    // Left out when absent; null when not finite.
    json::when_set("lapFraction", &CarStanding::lapFraction,
                   json::optional_of(json::as_finite_f32)),
    json::when_set("x", &CarStanding::x, json::optional_of(json::as_finite_f32)),
    json::when_set("z", &CarStanding::z, json::optional_of(json::as_finite_f32))};

// Wraps the form in a plain function that json::as_array can call for each element.
CarStanding read_one(const json::Node& node) { return kCarStandingForm(node); }

}  // namespace

// Compares the keys one by one: "gapMs" matches at index 9 and gives GapMs, while "gapms" matches
// nothing and gives Skip.
CarStandingField car_standing_field(std::string_view key) {
  for (std::size_t i = 0; i < kKeys.size(); ++i)
    if (kKeys[i] == key) return static_cast<CarStandingField>(i);
  return CarStandingField::Skip;
}

void write_car_standing(json::Writer& out, const CarStanding& c) { kCarStandingForm.write(out, c); }

// Text already in out is kept. The record is built in a separate writer and appended last, so an
// exception while writing leaves out as it was.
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

// A record that fails to read throws out of the whole call, so the caller does not get a partial
// list.
std::vector<CarStanding> read_car_standings(const json::Node& node) {
  return json::as_array(node, read_one);
}

// The lambda picks the overload that takes a node. That overload reports a bad record by throwing,
// while this one returns the error in its Result.
Result<std::vector<CarStanding>, json::Error> read_car_standings(std::string_view text) {
  return json::read_text(text, [](const json::Node& n) { return read_car_standings(n); });
}

}  // namespace varnell_core::model
