#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "json/json_fwd.h"
#include "model/car_standing.h"

// The one JSON form of a standings record: the standings event, race observations, the
// writer's journal and recorded frames. Pure functions; any thread.
namespace varnell_core::model {

// The 21 fields in declaration order, and `Skip` for a key that names none.
enum class CarStandingField : std::uint8_t {
  Position,
  Name,
  Team,
  Number,
  Class,
  ClassPosition,
  Laps,
  LastLapMs,
  BestLapMs,
  GapMs,
  LapsDown,
  IntervalMs,
  InPit,
  PitStops,
  Tyre,
  TyreAgeLaps,
  Out,
  Player,
  LapFraction,
  X,
  Z,
  Skip,
};

// The field a key names (exact, case-sensitive), or Skip.
CarStandingField car_standing_field(std::string_view key);

// Appends one record as a compact object, keys in declaration order: the first 18 always
// (absent values and non-finite times as null), `lapFraction`, `x` and `z` only when present
// (null when not finite).
void standings_to_json(const CarStanding& car, std::string& out);
void write_car_standing(json::Writer& out, const CarStanding& car);
// A list as a JSON array ("[]" when empty).
void write_standings(json::Writer& out, const std::vector<CarStanding>& cars);
std::string standings_list_json(const std::vector<CarStanding>& cars);

// Reads a JSON array of records in input order; the first bad record fails the list.
// Objects: unknown keys skipped, a repeated key refused, a missing `position`, `name`,
// `inPit`, `out` or `player` refused; arrays: exactly 21 values. Throws json::ReadError.
std::vector<CarStanding> read_car_standings(const json::Node& node);
// The same from the whole text (only white space may follow).
Result<std::vector<CarStanding>, json::Error> read_car_standings(std::string_view text);

}  // namespace varnell_core::model
