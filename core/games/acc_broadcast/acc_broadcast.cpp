/*
 * Turns the broadcasting client's state into standings and weather and lays them over a game
 * frame. apply_acc_broadcast first checks that the connection is live, then collects the standings
 * by walking a cursor over the car map and skipping stale cars. Gaps are estimated from the
 * leader's progress, which is found once before the walk. The cursor points into the state, so the
 * state must outlive it and keep its cars unchanged meanwhile.
 */
#include "games/acc_broadcast/acc_broadcast.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "normalized/channel_ids.h"

namespace varnell_core::games::acc_broadcast {
namespace {

using namespace std::chrono_literals;

// Broadcast messages and car updates older than this are stale.
constexpr auto kFreshFor = 5s;

// A time never set counts as stale, and so does an age of exactly 5 s.
bool fresh(const std::optional<SteadyTime>& at, SteadyTime now) {
  return at && now - *at < kFreshFor;
}

double finite_or_absent(const std::optional<double>& v) {
  return v && std::isfinite(*v) ? *v : normalized::kAbsent;
}

std::optional<double> lap_ms(const std::optional<std::int32_t>& ms) {
  if (!ms) return std::nullopt;
  return static_cast<double>(*ms);
}

// Builds one car's standing from its update, the focused car and its entry, if there is one. The
// gap stays unset when the position is 0, no leader is known or the track length is not positive.
model::CarStanding standing_of(const AccBroadcastState& state, std::uint16_t index,
                               const AccCarUpdate& car,
                               const std::optional<double>& leader_progress) {
  model::CarStanding s;
  s.position = car.position;
  s.laps = car.laps;
  s.lapFraction = std::clamp(car.spline_position, 0.0f, 1.0f);
  s.x = car.world_x;
  s.z = car.world_z;
  s.inPit = car.in_pit != 0;
  s.out = false;
  // Without a focused car, no standing is marked as the player's.
  s.player = state.focused_car && *state.focused_car == index;
  s.lastLapMs = lap_ms(car.last_lap_ms);
  s.bestLapMs = lap_ms(car.best_lap_ms);
  if (car.position == 1) {
    s.gapMs = 0.0;
  } else if (car.position >= 2 && leader_progress && state.track_length_m > 0) {
    // Whole laps plus the lap fraction, so the difference to the leader also counts laps down.
    const double progress = car.laps + static_cast<double>(car.spline_position);
    // Car updates can differ in age, so a follower may seem ahead of the leader; its gap is then
    // 0.
    const double metres = std::max(0.0, *leader_progress - progress) * state.track_length_m;
    // Slow cars (pit lane, spins) would give huge gaps: count them at 60 km/h.
    const double kmh = car.speed_kmh < 61 ? 60.0 : static_cast<double>(car.speed_kmh);
    // Leader at 10.50 laps, car at 10.25, track 4,000 m: 1,000 m at 180 km/h (50 m/s) gives 20,000
    // ms.
    s.gapMs = std::round(metres / (kmh / 3.6) * 1000.0);
  }
  // A car can be reported before its entry is known; name, team and number then keep their
  // defaults.
  if (const auto entry = state.entries.find(index); entry != state.entries.end()) {
    s.name = entry->second.driver_name;
    if (entry->second.team_name && !entry->second.team_name->empty())
      s.team = entry->second.team_name;
    s.number = std::to_string(entry->second.race_number);
  }
  return s;
}

}  // namespace

AccStandingsCursor acc_car_standings(const AccBroadcastState& state, SteadyTime now) {
  AccStandingsCursor cursor{&state, state.cars.begin(), std::nullopt, now};
  for (const auto& [index, car] : state.cars) {
    if (car.position == 1) {
      // Taken before any standing is built, so cars with a lower index than the leader get a gap
      // too.
      cursor.leader_progress = car.laps + static_cast<double>(car.spline_position);
      break;
    }
  }
  return cursor;
}

std::optional<model::CarStanding> next_acc_car_standing(AccStandingsCursor& cursor) {
  while (cursor.at != cursor.state->cars.end()) {
    // The cursor moves on before the freshness test, so a stale car is passed over and the next
    // call resumes after the returned one. The references stay valid because they refer to the
    // map's element, not to the iterator.
    const auto& [index, car] = *cursor.at++;
    if (!fresh(car.updated_at, cursor.now)) continue;
    return standing_of(*cursor.state, index, car, cursor.leader_progress);
  }
  return std::nullopt;
}

std::optional<std::vector<model::CarStanding>> acc_broadcast_standings(
    const AccBroadcastState& state, SteadyTime now) {
  // None makes apply_acc_broadcast keep the frame's own standings, whereas an empty list would
  // replace them.
  if (state.cars.empty()) return std::nullopt;
  std::vector<model::CarStanding> cars;
  AccStandingsCursor cursor = acc_car_standings(state, now);
  while (auto car = next_acc_car_standing(cursor)) cars.push_back(std::move(*car));
  return finish_standings(std::move(cars), state.race);
}

void apply_acc_broadcast(const AccBroadcastState& state, GameFrame& frame, SteadyTime now) {
  const bool on = state.registered && fresh(state.last_message_at, now);
  frame.meta.emplace_back("acc.broadcasting", on ? "on" : "off");
  if (!on) return;
  if (auto standings = acc_broadcast_standings(state, now)) {
    // The size is read before the list is moved into the frame.
    frame.values[normalized::channel_index("race.carCount")] =
        static_cast<double>(standings->size());
    frame.standings = std::move(*standings);
  }
  // Written even when the level is missing or not finite: kAbsent then replaces the value the
  // frame had.
  frame.values[normalized::channel_index("weather.rain")] = finite_or_absent(state.rain_level);
  frame.values[normalized::channel_index("weather.trackWetness")] =
      finite_or_absent(state.track_wetness);
}

}  // namespace varnell_core::games::acc_broadcast
