#include "games/finish_standings.h"

#include <algorithm>
#include <optional>

namespace varnell_core::games {
namespace {

// max(difference, 0), with a NaN difference giving 0.
double not_below_zero(double difference) { return difference > 0 ? difference : 0.0; }

// Position 0 (unknown) sorts after every known position.
std::uint64_t sort_key(const model::CarStanding& car) {
  return car.position == 0 ? std::uint64_t{1} << 32 : car.position;
}

}  // namespace

std::vector<model::CarStanding> finish_standings(std::vector<model::CarStanding> cars,
                                                 RaceFlag race) {
  std::stable_sort(cars.begin(), cars.end(),
                   [](const model::CarStanding& a, const model::CarStanding& b) {
                     return sort_key(a) < sort_key(b);
                   });
  if (cars.empty()) return cars;

  const bool game_gaps = std::any_of(cars.begin(), cars.end(),
                                     [](const model::CarStanding& c) { return c.gap_ms > 0.0; });
  if (race == RaceFlag::NotRace || (race == RaceFlag::Unknown && !game_gaps)) {
    const std::optional<double> leader_best = cars.front().best_lap_ms;
    for (model::CarStanding& car : cars) {
      if (leader_best && car.best_lap_ms)
        car.gap_ms = not_below_zero(*car.best_lap_ms - *leader_best);
      else
        car.gap_ms.reset();
    }
  }

  for (std::size_t i = 1; i < cars.size(); ++i) {
    model::CarStanding& car = cars[i];
    const model::CarStanding& ahead = cars[i - 1];
    if (car.interval_ms || !car.gap_ms || !ahead.gap_ms) continue;
    if (car.laps_down.value_or(0) != ahead.laps_down.value_or(0)) continue;
    car.interval_ms = not_below_zero(*car.gap_ms - *ahead.gap_ms);
  }
  return cars;
}

}  // namespace varnell_core::games
