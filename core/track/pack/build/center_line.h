#pragma once

#include <optional>
#include <vector>

#include "track/geometry/track_line.h"

// The clean centre line of a pack layout, made from the installed pack's line or the
// dataset's signature path: gap closing, bridging, the loop decision and 3 m resampling.
// Pure functions; any thread.
namespace varnell_core::track::pack::build {

using geometry::Point;

struct CenterLine {
  std::vector<Point> points;  // driving order, about 3 m apart; a loop does not repeat its start
  bool closed = false;
};

// The open base line followed by the stretch of `path` (a ring) that the base misses, when
// the base's ends are 40..600 m apart, both lines have at least 10 points, the path leaves
// the base (more than 8 m away) in exactly one run, and that run's ends lie within 40 m of
// the base's ends. None otherwise; the caller then keeps the base.
std::optional<std::vector<Point>> close_line_gap(const std::vector<Point>& base,
                                                 const std::vector<Point>& path);

// Bridges a straight gap of 40..350 m between the ends, closes a line whose ends are under
// 40 m apart (11 points or more), drops the closing overlap, resamples at 1 m, smooths with
// two 5-point means and resamples at 3 m. Always answers; empty in, empty out.
CenterLine finish_center_line(std::vector<Point> points);

}  // namespace varnell_core::track::pack::build
