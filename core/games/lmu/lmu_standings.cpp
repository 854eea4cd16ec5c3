// The standings of the vehicle scoring records.
#include <algorithm>
#include <cmath>

#include "games/bytes.h"
#include "games/finish_standings.h"
#include "games/lmu/lmu_memory.h"

namespace varnell_core::games::lmu {
namespace {

using Bytes = std::span<const std::uint8_t>;

// The bytes of a record up to its class name (200) must be there for a standing.
constexpr std::size_t kMinStandingBytes = 200;

// s × 1000 rounded (halves away from zero) when s > 0 and the result is finite.
std::optional<double> positive_ms(double seconds) {
  const double ms = std::round(seconds * 1000);
  // The test is on the seconds, not on the rounded result: 0.0004 s gives a value of 0 ms, while 0
  // s and NaN give none.
  if (!(seconds > 0) || !std::isfinite(ms)) return std::nullopt;
  return ms;
}

std::optional<std::uint32_t> not_negative(std::optional<std::int16_t> v) {
  // A negative count would wrap to a large number in the unsigned result, so -1 gives none.
  if (!v || *v < 0) return std::nullopt;
  return static_cast<std::uint32_t>(*v);
}

std::optional<std::string> unless_empty(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// A coordinate as single precision; none when it is not finite in both precisions.
std::optional<float> single_finite(double v) {
  const auto f = static_cast<float>(v);
  if (!std::isfinite(v) || !std::isfinite(f)) return std::nullopt;
  return f;
}

// Session numbers 10 to 13 count as a race. A header without the field reads as 0 and is no race.
bool race_session(Bytes scoring_info) {
  const std::int32_t session = field_or<std::int32_t>(scoring_info, hdr::kSession, 0);
  return session >= 10 && session <= 13;
}

}  // namespace

std::optional<model::CarStanding> lmu_car_standing(Bytes vehicle, Bytes scoring_info, bool race,
                                                   std::set<std::string>& class_names) {
  // The length comes first because the position is then read by direct index. Fields that may lie
  // beyond the minimum length go through reads with a fallback.
  if (vehicle.size() < kMinStandingBytes || vehicle[veh::kPosition] == 0) return std::nullopt;
  model::CarStanding out;
  out.position = vehicle[veh::kPosition];
  out.name = read_utf8z(vehicle, veh::kDriverName, 32);
  out.team = unless_empty(read_utf8z(vehicle, veh::kVehicleName, 64));
  std::string class_name = read_utf8z(vehicle, veh::kClassName, 32);
  out.class_ = unless_empty(class_name);
  // Comes after `class_` has taken its copy, as the text is moved away here. Empty names are kept
  // too, so one named class plus cars without a class counts as two.
  class_names.insert(std::move(class_name));
  out.lastLapMs = positive_ms(f64_at(vehicle, veh::kLastLap));
  out.bestLapMs = positive_ms(f64_at(vehicle, veh::kBestLap));
  out.laps = not_negative(field<std::int16_t>(vehicle, veh::kLapsCompleted));
  out.pitStops = not_negative(field<std::int16_t>(vehicle, veh::kPitStops));
  out.inPit = field_or<std::uint8_t>(vehicle, veh::kInPits, 0) != 0;
  const std::uint8_t status = field_or<std::uint8_t>(vehicle, veh::kFinishStatus, 0);
  // Either of the two finish states 2 and 3 marks the car as out.
  out.out = status == 2 || status == 3;
  out.player = field_or<std::uint8_t>(vehicle, veh::kIsPlayer, 0) != 0;

  const double lap_length = f64_at(scoring_info, hdr::kLapLength);
  const double distance = f64_at(vehicle, veh::kLapDistance);
  if (lap_length > 0 && distance >= 0) {
    const double fraction = std::clamp(distance / lap_length, 0.0, 1.0);
    // An infinite distance is clamped to 1, but infinity over infinity gives NaN, which this test
    // drops.
    if (std::isfinite(fraction)) out.lapFraction = static_cast<float>(fraction);
  }
  const double x = f64_at(vehicle, veh::kWorldX);
  const double z = f64_at(vehicle, veh::kWorldZ);
  const auto sx = single_finite(x);
  const auto sz = single_finite(z);
  // Both coordinates are set together or not at all. Exactly 0, 0 counts as no position, while a
  // zero on one axis alone is kept.
  if (sx && sz && !(x == 0 && z == 0)) {
    out.x = sx;
    out.z = sz;
  }

  if (race) {
    // The leader's 0 is set by hand, since `positive_ms` gives none for 0.
    if (out.position == 1)
      out.gapMs = 0.0;
    else
      out.gapMs = positive_ms(f64_at(vehicle, veh::kTimeBehindLeader));
    // Seconds describe the interval only when the car ahead is on the same lap. An absent field
    // does not compare equal to 0, so it gives no interval either.
    if (field<std::int32_t>(vehicle, veh::kLapsBehindNext) == 0)
      out.intervalMs = positive_ms(f64_at(vehicle, veh::kTimeBehindNext));
    const auto laps_down = field<std::int32_t>(vehicle, veh::kLapsBehindLeader);
    // A car on the leader's lap gets no value here rather than 0.
    if (laps_down && *laps_down >= 1) out.lapsDown = static_cast<std::uint32_t>(*laps_down);
  }
  return out;
}

// The session type is found once and applies to all cars, while the class names are collected
// across them, so the class decision has to wait until the loop is over.
std::optional<std::vector<model::CarStanding>> build_lmu_standings(std::span<const Bytes> vehicles,
                                                                   Bytes scoring_info) {
  const bool race = race_session(scoring_info);
  std::set<std::string> class_names;
  std::vector<model::CarStanding> cars;
  cars.reserve(vehicles.size());
  for (const Bytes vehicle : vehicles) {
    if (auto car = lmu_car_standing(vehicle, scoring_info, race, class_names))
      cars.push_back(std::move(*car));
  }
  // Tested on the cars kept, not on the records given: records that are all unclassified also give
  // none.
  if (cars.empty()) return std::nullopt;
  // With a single name the class tells nothing apart, so it is removed from each car before
  // `finish_standings` sees the list.
  if (class_names.size() < 2) {
    for (CarStanding& car : cars) car.class_.reset();
  }
  return finish_standings(std::move(cars), race ? RaceFlag::Race : RaceFlag::NotRace);
}

}  // namespace varnell_core::games::lmu
