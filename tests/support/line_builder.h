#pragma once

#include <cmath>
#include <cstddef>
#include <numbers>
#include <vector>

#include "track/geometry/track_line.h"

// Centre lines made of straights and circular arcs with points a fixed distance apart, for
// the corner and map tests. Header-only.
namespace varnell_test {

class LineBuilder {
 public:
  // Starts at `start`, heading `heading_deg` (0 = +x, 90 = +z), a point every `step` m.
  explicit LineBuilder(varnell_core::track::geometry::Point start = {}, double heading_deg = 0,
                       double step = 2.0)
      : at_(start), heading_(heading_deg * std::numbers::pi / 180), step_(step) {
    points_.push_back(at_);
  }

  // `length` m ahead, rounded to whole steps.
  LineBuilder& straight(double length) {
    const auto count = static_cast<std::size_t>(std::lround(length / step_));
    for (std::size_t i = 0; i < count; ++i) advance(step_);
    return *this;
  }

  // An arc of `radius` m through `degrees` (positive turns toward +z from +x, that is
  // toward the normal (-dz, dx)), rounded to whole steps of arc length.
  LineBuilder& arc(double radius, double degrees) {
    const double turn = degrees * std::numbers::pi / 180;
    const auto count = static_cast<std::size_t>(std::lround(std::abs(turn) * radius / step_));
    const double dt = turn / static_cast<double>(count);
    const double chord = 2 * radius * std::sin(std::abs(dt) / 2);
    for (std::size_t i = 0; i < count; ++i) {
      heading_ += dt / 2;
      advance(chord);
      heading_ += dt / 2;
    }
    return *this;
  }

  // The index the next point will get.
  std::size_t size() const { return points_.size(); }

  // The points so far; `closed` drops a last point within half a step of the first.
  std::vector<varnell_core::track::geometry::Point> points(bool closed = false) const {
    auto out = points_;
    if (closed && out.size() > 1 &&
        std::hypot(out.back().x - out.front().x, out.back().z - out.front().z) < step_ / 2)
      out.pop_back();
    return out;
  }

 private:
  void advance(double d) {
    at_.x += d * std::cos(heading_);
    at_.z += d * std::sin(heading_);
    points_.push_back(at_);
  }

  varnell_core::track::geometry::Point at_;
  double heading_;
  double step_;
  std::vector<varnell_core::track::geometry::Point> points_;
};

}  // namespace varnell_test
