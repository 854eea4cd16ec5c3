#pragma once

// iRacing publishes no world position of the player's car: it is dead-reckoned from the
// velocity and heading, relative to the point where the car last crossed the start line
// (z along yaw 0). Any gap, a time step over half a second or a jump of the lap fraction
// suspends the estimate until the next crossing. Engine thread only: one estimator per
// reader (or per demo).

#include <optional>
#include <span>
#include <utility>

#include "games/game_frame.h"
#include "games/iracing/iracing_vars.h"

namespace varnell_core::games::iracing {

struct IracingPositionEstimator {
  bool has_prev = false;
  double prev_time = 0;  // s
  double prev_pct = 0;   // lap fraction
  double x = 0;          // m
  double z = 0;          // m
  bool active = false;
};

// One sample: session time (s), yaw to north (rad), velocities (m/s, car frame), lap
// fraction and whether the car is on track. The estimated (x, z) while active.
std::optional<std::pair<double, double>> step_iracing_position(IracingPositionEstimator& estimator,
                                                               double session_time,
                                                               double yaw_north, double velocity_x,
                                                               double velocity_y,
                                                               double lap_dist_pct, bool on_track);

// Steps the estimator with the frame's variables and the frame's on-track flag; while it
// gives a position, writes it into the frame's position channels and snapshot (y = 0).
void estimate_iracing_position(IracingPositionEstimator& estimator, const IracingVarMap& vars,
                               std::span<const std::uint8_t> buffer, GameFrame& frame);

}  // namespace varnell_core::games::iracing
