/*
 * Sorts the cars first, because both later steps lean on the order: the front car is the reference
 * for best-lap gaps, and each interval compares a car with the one before it. Gaps are settled
 * before intervals, which are differences of those gaps.
 */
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

  const bool game_gaps =
      std::any_of(cars.begin(), cars.end(), [](const CarStanding& c) { return c.gapMs > 0.0; });
  if (race == RaceFlag::NotRace || (race == RaceFlag::Unknown && !game_gaps)) {
    // Without a best lap for the front car all gaps are cleared, even those the game sent. A car
    // faster than the front one gets 0.
    const std::optional<double> leader_best = cars.front().bestLapMs;
    for (CarStanding& car : cars) {
      if (leader_best && car.bestLapMs)
        car.gapMs = not_below_zero(*car.bestLapMs - *leader_best);
      else
        car.gapMs.reset();
    }
  }

  for (std::size_t i = 1; i < cars.size(); ++i) {
    CarStanding& car = cars[i];
    const CarStanding& ahead = cars[i - 1];
    if (car.intervalMs || !car.gapMs || !ahead.gapMs) continue;
    // Gaps of cars on different laps are not subtracted; a missing lapsDown counts as 0.
    if (car.lapsDown.value_or(0) != ahead.lapsDown.value_or(0)) continue;
    car.intervalMs = not_below_zero(*car.gapMs - *ahead.gapMs);
  }
  return cars;
}

}  // namespace varnell_core::games
