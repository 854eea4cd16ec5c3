/*
 * Integrates the car's velocity, turned by its heading, into an x/z position counted from the last
 * start-line crossing. `estimate_iracing_position` fetches the inputs by name, passes them to
 * `step_iracing_position` and writes a result into the frame. The estimator carries the previous
 * time and lap fraction, the running sums and whether they are usable, so samples must arrive in
 * time order and once each.
 */
#include "games/iracing/iracing_position.h"

#include <cmath>
#include <limits>

#include "normalized/channel_ids.h"

namespace varnell_core::games::iracing {
namespace {

using normalized::channel_index;

constexpr double kMaxStepS = 0.5;
constexpr double kStartLineAfter = 0.1;  // the fraction just after the line
constexpr double kStartLineBefore = 0.9;
constexpr double kMaxFractionJump = 0.05;

// An absent variable becomes NaN, which the finiteness test in the step function rejects, so a
// missing input suspends the estimate like any other gap.
double or_nan(std::optional<double> v) {
  return v.value_or(std::numeric_limits<double>::quiet_NaN());
}
double finite_or_nan(double v) {
  return std::isfinite(v) ? v : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

std::optional<std::pair<double, double>> step_iracing_position(IracingPositionEstimator& e,
                                                               double session_time,
                                                               double yaw_north, double velocity_x,
                                                               double velocity_y,
                                                               double lap_dist_pct, bool on_track) {
  const bool usable = std::isfinite(session_time) && std::isfinite(yaw_north) &&
                      std::isfinite(velocity_x) && std::isfinite(velocity_y) &&
                      std::isfinite(lap_dist_pct) && on_track && lap_dist_pct >= 0 &&
                      lap_dist_pct <= 1;
  if (!usable) {
    e.active = false;
    // Forgetting the previous sample means the next usable one only sets a new reference; time and
    // lap fraction are not compared across the gap.
    e.has_prev = false;
    return std::nullopt;
  }
  const bool had_prev = e.has_prev;
  const double prev_time = e.prev_time;
  const double prev_pct = e.prev_pct;
  // Stored before the checks below, so a rejected step still serves as the reference for the next
  // sample.
  e.has_prev = true;
  e.prev_time = session_time;
  e.prev_pct = lap_dist_pct;
  if (!had_prev) return std::nullopt;

  const double dt = session_time - prev_time;
  // A step of exactly 0 passes and adds no distance; time running backwards suspends the estimate.
  if (dt < 0 || dt > kMaxStepS) {
    e.active = false;
    return std::nullopt;
  }
  // Must precede the jump test: going from 0.98 to 0.01 is a change of 0.97, which that test would
  // reject. Crossing backwards, from 0.01 to 0.98, does not match here and suspends the estimate.
  if (lap_dist_pct < kStartLineAfter && prev_pct > kStartLineBefore) {
    e.x = 0;
    e.z = 0;
    e.active = true;
    return std::pair{0.0, 0.0};
  }
  if (std::fabs(lap_dist_pct - prev_pct) > kMaxFractionJump) {
    e.active = false;
    return std::nullopt;
  }
  if (!e.active) return std::nullopt;
  const double s = std::sin(yaw_north);
  const double c = std::cos(yaw_north);
  // Rotates car-frame velocity into track axes. At yaw 0, a velocity_x of 60 m/s over 0.05 s adds
  // 3 m to z and nothing to x; at a quarter turn the same motion goes to x.
  e.x += dt * (velocity_x * s - velocity_y * c);
  e.z += dt * (velocity_x * c + velocity_y * s);
  return std::pair{e.x, e.z};
}

void estimate_iracing_position(IracingPositionEstimator& estimator, const IracingVarMap& vars,
                               std::span<const std::uint8_t> buffer, GameFrame& frame) {
  const auto var = [&](std::string_view name) {
    return or_nan(iracing_var_value(vars, buffer, name));
  };
  const auto position =
      step_iracing_position(estimator, var("SessionTime"), var("YawNorth"), var("VelocityX"),
                            var("VelocityY"), var("LapDistPct"), frame.input.on_track);
  // Without an estimate the frame's position channels and snapshot keep what the parser put there.
  if (!position) return;
  const double x = finite_or_nan(position->first);
  const double z = finite_or_nan(position->second);
  frame.values[channel_index("motion.position.x")] = x;
  frame.values[channel_index("motion.position.y")] = 0;
  frame.values[channel_index("motion.position.z")] = z;
  frame.input.position = std::array<float, 3>{static_cast<float>(position->first), 0.0F,
                                              static_cast<float>(position->second)};
}

}  // namespace varnell_core::games::iracing
