#include "games/forza/forza_horizon_lap.h"

#include <cmath>
#include <limits>

namespace varnell_core::games::forza {
namespace {

// The clock stands still when it moves less than this between datagrams (s).
constexpr double kStandingClockS = 0.0001;
// A clock more than this below the previous one went back: a new lap or a restart (s).
constexpr double kClockBackS = 0.05;
// A finish needs the clock standing for this long, and the lap this old (ms).
constexpr double kStallMs = 1500;
constexpr double kMovingSpeed = 3;  // m/s
constexpr double kMinClockS = 5;

void restart(ForzaLapState& state, const HorizonSample& sample, double clock) {
  state.stall_running = false;
  state.finish_pending = false;
  state.previous_clock = clock;
  state.lap_start = sample.timestamp_ms;
  state.lap_number_seen = sample.lap_number + 1;
}

}  // namespace

std::int32_t rounded_i32(double value) {
  if (std::isnan(value)) return 0;
  const double r = std::round(value);
  if (r <= std::numeric_limits<std::int32_t>::min())
    return std::numeric_limits<std::int32_t>::min();
  if (r >= std::numeric_limits<std::int32_t>::max())
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

HorizonLap apply_horizon_lap_rule(ForzaLapState& state, const HorizonSample& sample) {
  // The lap clock: the current lap, else the race time, else 0.
  double clock = 0;
  if (sample.current_lap_s > 0)
    clock = sample.current_lap_s;
  else if (std::isfinite(sample.race_time_s) && sample.race_time_s > 0)
    clock = sample.race_time_s;

  HorizonLap out;
  if (sample.race_on && sample.position == 0) {
    out.free_roam = sample.best_lap_s <= 0 && sample.last_lap_s <= 0 && sample.lap_number == 0;
    restart(state, sample, clock);
  } else if (sample.race_on) {
    if (sample.lap_number + 1 != state.lap_number_seen ||
        state.previous_clock - clock > kClockBackS) {
      restart(state, sample, clock);
    } else {
      const double step = std::fabs(clock - state.previous_clock);
      if (sample.speed > kMovingSpeed && clock > kMinClockS && !state.finish_pending &&
          step < kStandingClockS) {
        if (!state.stall_running) {
          state.stall_running = true;
          state.stall_start = sample.timestamp_ms;
        }
        if (sample.timestamp_ms - state.stall_start >= kStallMs &&
            sample.timestamp_ms - state.lap_start >= kStallMs) {
          state.finish_pending = true;
          state.finish_lap = sample.lap_number + 2;
          state.finish_time = clock * 1000;
        }
      } else if (step >= kStandingClockS) {
        state.stall_running = false;
      }
      state.previous_clock = clock;
    }
  }

  if (state.finish_pending) {
    out.lap_count = state.finish_lap;
    out.last_lap_ms = rounded_i32(state.finish_time);
  } else if (sample.race_on) {
    out.current_lap_ms = clock * 1000;
  }
  return out;
}

}  // namespace varnell_core::games::forza
