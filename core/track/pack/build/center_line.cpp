#include "track/pack/build/center_line.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

namespace varnell_core::track::pack::build {
namespace {

constexpr std::size_t kMinLinePoints = 10;
constexpr double kMinGapM = 40;
constexpr double kMaxClosableGapM = 600;  // close_line_gap
constexpr double kMaxBridgeGapM = 350;    // finish_center_line
constexpr double kOffLineM = 8;
constexpr double kStretchReachM = 40;
constexpr double kBridgeLookM = 40;
constexpr double kStraightCos = 0.966;  // about 15 degrees
constexpr double kOverlapM = 3;

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.z - b.z); }

Point unit(Point from, Point to) {
  const double length = std::max(distance(from, to), 1e-9);
  return {(to.x - from.x) / length, (to.z - from.z) / length};
}

double dot(Point a, Point b) { return a.x * b.x + a.z * b.z; }

// Two passes of a 5-point moving mean; a pass reads only the previous pass. An open line
// keeps its first and last two points so that its ends stay where they are.
void smooth_twice(std::vector<Point>& points, bool closed) {
  const std::size_t n = points.size();
  for (int pass = 0; pass < 2; ++pass) {
    const std::vector<Point> before = points;
    const std::size_t first = closed ? 0 : 2;
    const std::size_t end = closed ? n : n - 2;
    for (std::size_t k = first; k < end; ++k) {
      Point sum;
      for (std::size_t j = 0; j < 5; ++j) {
        const Point p = before[(k + n - 2 + j) % n];
        sum.x += p.x;
        sum.z += p.z;
      }
      points[k] = {sum.x / 5, sum.z / 5};
    }
  }
}

// True when the line runs straight into the gap from its last point and straight out of it
// at its first point (both within about 15 degrees of the direction across the gap).
bool straight_gap(const std::vector<Point>& points, double gap) {
  const Point first = points.front();
  const Point last = points.back();
  const Point across{(first.x - last.x) / gap, (first.z - last.z) / gap};
  const auto q = std::find_if(points.rbegin(), points.rend(),
                              [&](Point p) { return distance(p, last) > kBridgeLookM; });
  const auto r = std::find_if(points.begin(), points.end(),
                              [&](Point p) { return distance(p, first) > kBridgeLookM; });
  if (q == points.rend() || r == points.end()) return false;
  return dot(unit(*q, last), across) > kStraightCos && dot(across, unit(first, *r)) > kStraightCos;
}

}  // namespace

std::optional<std::vector<Point>> close_line_gap(const std::vector<Point>& base,
                                                 const std::vector<Point>& path) {
  const std::size_t n = path.size();
  if (base.size() < kMinLinePoints || n < kMinLinePoints) return std::nullopt;
  const double gap = distance(base.front(), base.back());
  if (!(gap >= kMinGapM && gap <= kMaxClosableGapM)) return std::nullopt;

  const auto line = geometry::track_line_lengths(base);
  constexpr double kInf = std::numeric_limits<double>::infinity();
  std::vector<bool> off(n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto hit = geometry::project_on_track_line(line, path[i], -kInf, kInf);
    off[i] = !hit || hit->lateral > kOffLineM;
  }

  // The path is a ring: point 0 follows point n - 1.
  std::optional<std::size_t> start;
  for (std::size_t i = 0; i < n; ++i) {
    if (!off[i] || off[(i + n - 1) % n]) continue;
    if (start) return std::nullopt;  // a second run
    start = i;
  }
  if (!start) return std::nullopt;

  std::vector<Point> stretch;
  for (std::size_t i = *start; off[i]; i = (i + 1) % n) stretch.push_back(path[i]);
  if (distance(stretch.front(), base.back()) > distance(stretch.back(), base.back()))
    std::reverse(stretch.begin(), stretch.end());
  if (distance(stretch.front(), base.back()) > kStretchReachM ||
      distance(stretch.back(), base.front()) > kStretchReachM)
    return std::nullopt;

  std::vector<Point> out = base;
  out.insert(out.end(), stretch.begin(), stretch.end());
  return out;
}

CenterLine finish_center_line(std::vector<Point> points) {
  bool closed = false;
  if (points.size() > kMinLinePoints) {
    const double gap = distance(points.front(), points.back());
    if (gap >= kMinGapM && gap <= kMaxBridgeGapM && straight_gap(points, gap)) {
      // The copy of the start makes the gap 0, so the next call closes the line.
      points.push_back(points.front());
      return finish_center_line(std::move(points));
    }
    closed = gap < kMinGapM;
  }
  if (closed) {
    while (points.size() > kMinLinePoints && distance(points.back(), points.front()) < kOverlapM)
      points.pop_back();
  }
  auto fine = geometry::resample_line_by_spacing(points, 1.0, closed);
  if (fine.size() > 5) smooth_twice(fine, closed);
  return {geometry::resample_line_by_spacing(fine, 3.0, closed), closed};
}

}  // namespace varnell_core::track::pack::build
