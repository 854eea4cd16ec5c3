#pragma once

#include <cmath>
#include <numbers>
#include <vector>

#include "track/geometry/track_line.h"

// Synthetic closed circuits for the learning tests.
namespace varnell_test {

using varnell_core::track::geometry::Point;

// A wavy closed loop of about 2.9 km around the origin, at angle theta (rad); `grow` scales
// its radius.
inline Point circuit_point(double theta, double grow = 1.0) {
  const double r = grow * (430 + 120 * std::sin(2 * theta + 0.5) + 70 * std::sin(3 * theta) +
                           30 * std::cos(5 * theta + 1));
  return {r * std::cos(theta), r * std::sin(theta)};
}

// One lap's sample positions: `samples` evenly spaced angles from the start, not repeating it.
inline std::vector<Point> circuit_lap(int samples = 3000, double grow = 1.0, Point shift = {}) {
  std::vector<Point> out;
  for (int i = 0; i < samples; ++i) {
    const Point p = circuit_point(2 * std::numbers::pi * i / samples, grow);
    out.push_back({p.x + shift.x, p.z + shift.z});
  }
  return out;
}

// The vertices of a regular polygon of radius r: each survives cleaning (spacing over 2 m,
// under 30 m, far more than 0.6 m off its neighbours' chord), so n vertices clean to n points.
inline std::vector<Point> polygon(int n, double r = 80) {
  std::vector<Point> out;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * std::numbers::pi * i / n;
    out.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return out;
}

}  // namespace varnell_test
