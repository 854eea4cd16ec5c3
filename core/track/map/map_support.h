#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "track/geometry/surface_grid.h"
#include "track/geometry/track_line.h"
#include "track/pack/pack_geometry.h"

// The pieces the track map is drawn with: runs of known values, windowed extremes, rounding to
// the map's 0.1 m and the nearest-point walks over a line's 20 m point grid. Pure functions.
namespace varnell_core::track::map {

using geometry::Point;

// A point of the answer: rounded to 0.1 m and held as 32-bit floats.
struct MapPoint {
  float x = 0;
  float z = 0;
  friend bool operator==(const MapPoint&, const MapPoint&) = default;
};

// The index runs of consecutive finite values, in order of their first index; a non-finite
// value ends a run. On a closed line a run that starts at index 0 joins the run that reaches
// the last index, so a run may cross the start (the joined one comes last). Runs of fewer
// than 2 indices are dropped.
std::vector<std::vector<std::size_t>> split_finite_runs(std::span<const double> values,
                                                        bool closed);

enum class Extreme : std::uint8_t { Smallest, Largest };

// Per index, the smallest or largest finite value among indices i-2..i+2 (wrapped on a
// closed line, those outside skipped on an open one); NaN when none is finite.
std::vector<double> window_extreme(std::span<const double> values, bool closed, Extreme which);

MapPoint round_point(Point p);
std::vector<MapPoint> round_points(std::span<const Point> points);

// Calls visit(indices) for each cell of the grid around `cell`, `radius` cells each way: x
// offset outer, z offset inner, both ascending; cells the grid does not hold are skipped.
template <class F>
void point_grid_cells(const pack::PointGrid& grid, pack::GridCell cell, std::int64_t radius,
                      F&& visit) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  for (std::int64_t dx = -radius; dx <= radius; ++dx) {
    if ((dx > 0 && cell.cx > kMax - dx) || (dx < 0 && cell.cx < kMin - dx)) continue;
    for (std::int64_t dz = -radius; dz <= radius; ++dz) {
      if ((dz > 0 && cell.cz > kMax - dz) || (dz < 0 && cell.cz < kMin - dz)) continue;
      const auto indices = grid.at({cell.cx + dx, cell.cz + dz});
      if (!indices.empty()) visit(indices);
    }
  }
}

// The index of the point of `points` (gridded in `grid`) nearest `p` within `radius` grid
// cells; an equally near later point does not replace an earlier one. None when the cells
// hold no point.
struct Nearest {
  std::size_t index = 0;
  double distance = std::numeric_limits<double>::infinity();  // m
};
Nearest nearest_grid_point(const pack::PointGrid& grid, std::span<const Point> points, Point p,
                           std::int64_t radius);

// The surface points that lie strictly within 30 m of some point of the line.
std::vector<geometry::SurfacePoint> marks_near_line(std::span<const geometry::SurfacePoint> marks,
                                                    std::span<const Point> line,
                                                    const pack::PointGrid& grid);

// The centre of a surface cell by its key (m).
Point surface_cell_centre(std::uint32_t key);

}  // namespace varnell_core::track::map
