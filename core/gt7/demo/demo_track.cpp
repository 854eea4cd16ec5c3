/*
 * Computes the closed circuit and a speed plan for it once, before any driving. Each stage reads
 * the arrays of the one before: points, then segment lengths and headings, smoothed curvature,
 * target speeds and finally accelerations, so their order is fixed.
 */
#include <algorithm>
#include <cmath>
#include <numbers>

#include "gt7/demo/demo_state.h"

namespace varnell_core::gt7::demo {

namespace {

constexpr double kLateralLimit = 20.601;        // m/s², planned cornering acceleration
constexpr double kTopSpeed = 80;                // m/s
constexpr double kBraking = 14;                 // m/s²
constexpr double kAcceleration = 8;             // m/s² at standstill, fading with speed
constexpr std::size_t kSmoothingHalfWidth = 8;  // curvature mean over 17 points

// Without this, a heading passing from 3.1 to -3.1 would look like a turn of -6.2 rad instead of
// about 0.08.
double wrap_angle(double a) {
  while (a > std::numbers::pi) a -= 2 * std::numbers::pi;
  while (a < -std::numbers::pi) a += 2 * std::numbers::pi;
  return a;
}

}  // namespace

DemoState build_demo_track(gt7::protocol::raw::PacketType layout) {
  constexpr std::size_t n = kDemoPoints;
  DemoState st;
  st.layout = layout;
  st.points.resize(n);
  st.segment.resize(n);
  st.cumulative.resize(n);
  st.heading.resize(n);
  st.curvature.resize(n);
  st.target_speed.resize(n);
  st.target_acceleration.resize(n);

  for (std::size_t i = 0; i < n; ++i) {
    const double theta = 2 * std::numbers::pi * static_cast<double>(i) / n;
    // Whole multiples of theta make the curve close on itself, and the radius stays within 210-650
    // m.
    const double r = 430 + 120 * std::sin(2 * theta + 0.5) + 70 * std::sin(3 * theta) +
                     30 * std::cos(5 * theta + 1);
    st.points[i] = {r * std::cos(theta), 6 * std::sin(2 * theta) + 3 * std::cos(3 * theta),
                    r * std::sin(theta)};
  }
  for (std::size_t j = 0; j < n; ++j) {
    const auto& a = st.points[j];
    const auto& b = st.points[(j + 1) % n];
    const double dx = b[0] - a[0], dz = b[2] - a[2];
    st.segment[j] = std::hypot(dx, dz);
    st.heading[j] = std::atan2(dz, dx);
    st.cumulative[j] = j == 0 ? 0 : st.cumulative[j - 1] + st.segment[j - 1];
  }
  // Includes the closing segment from the last point back to point 0.
  st.length = st.cumulative[n - 1] + st.segment[n - 1];

  std::vector<double> raw(n);
  for (std::size_t j = 0; j < n; ++j)
    raw[j] = wrap_angle(st.heading[(j + 1) % n] - st.heading[j]) / st.segment[j];
  // Adding n first keeps the unsigned index from going below zero: point 0 averages points 2992 to
  // 8.
  for (std::size_t j = 0; j < n; ++j) {
    double sum = 0;
    for (std::size_t k = 0; k <= 2 * kSmoothingHalfWidth; ++k)
      sum += raw[(j + n - kSmoothingHalfWidth + k) % n];
    st.curvature[j] = sum / (2 * kSmoothingHalfWidth + 1);
  }

  // Cornering limit v = sqrt(a / curvature), about 45 m/s at 0.01 rad/m; the 1e-5 floor avoids
  // dividing by zero on straights.
  auto& speed = st.target_speed;
  for (std::size_t j = 0; j < n; ++j)
    speed[j] =
        std::min(kTopSpeed, std::sqrt(kLateralLimit / std::max(std::abs(st.curvature[j]), 1e-5)));
  // The lap is a loop, so a second round carries limits found late in the first across the start
  // line.
  for (int round = 0; round < 2; ++round) {
    for (std::size_t m = n; m >= 1; --m) {  // backward: braking into slower points
      const double next = speed[m % n];
      speed[m - 1] =
          std::min(speed[m - 1], std::sqrt(next * next + 2 * kBraking * st.segment[m - 1]));
    }
    for (std::size_t m = 0; m < n; ++m) {  // forward: accelerating out of them
      const std::size_t p = m == 0 ? n - 1 : m - 1;
      // Falls from 1 at standstill to 0.3 at 80 m/s.
      const double fade = 1 - 0.7 * speed[p] / kTopSpeed;
      speed[m] = std::min(
          speed[m], std::sqrt(speed[p] * speed[p] + 2 * kAcceleration * fade * st.segment[p]));
    }
  }
  // Uses the finished speeds; step_demo_physics turns values of -1 or less into braking.
  for (std::size_t j = 0; j < n; ++j) {
    const double next = speed[(j + 1) % n];
    st.target_acceleration[j] = (next * next - speed[j] * speed[j]) / (2 * st.segment[j]);
  }
  return st;
}

}  // namespace varnell_core::gt7::demo
