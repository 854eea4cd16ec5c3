/*
 * Works on per-point arrays and point grids: it splits values into index runs, takes extremes over
 * a five-point window and finds line points near a position. In the array functions a non-finite
 * value means unknown and is passed over. Both grid searches walk cells through point_grid_cells
 * and use the cell contents as indices into the point list, so the grid must be built from that
 * same list.
 */
#include "track/map/map_support.h"

#include <algorithm>
#include <cmath>

#include "track/pack/pack_document.h"

namespace varnell_core::track::map {
namespace {

constexpr std::size_t kWindowHalf = 2;
constexpr double kMarkRadiusM = 30.0;

}  // namespace

std::vector<std::vector<std::size_t>> split_finite_runs(std::span<const double> values,
                                                        bool closed) {
  std::vector<std::vector<std::size_t>> runs;
  bool in_run = false;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!std::isfinite(values[i])) {
      in_run = false;
      continue;
    }
    if (!in_run) runs.emplace_back();
    runs.back().push_back(i);
    in_run = true;
  }
  // With six values and index 2 unknown, the runs 0,1 and 3,4,5 become 3,4,5,0,1. A single run
  // covering the whole ring is left alone, since it would otherwise be appended to itself.
  if (closed && runs.size() > 1 && runs.front().front() == 0 &&
      runs.back().back() == values.size() - 1) {
    auto& last = runs.back();
    last.insert(last.end(), runs.front().begin(), runs.front().end());
    runs.erase(runs.begin());
  }
  // Dropped only after the join, so that lone values at the last index and at index 0 still make a
  // run of two.
  std::erase_if(runs, [](const auto& run) { return run.size() < 2; });
  return runs;
}

std::vector<double> window_extreme(std::span<const double> values, bool closed, Extreme which) {
  const std::size_t n = values.size();
  std::vector<double> out(n, std::nan(""));
  for (std::size_t i = 0; i < n; ++i) {
    double best = std::nan("");
    for (std::size_t k = 0; k <= 2 * kWindowHalf; ++k) {
      // i - 2 + k, wrapped or skipped.
      std::size_t j = 0;
      if (closed) {
        // Adding 3n before subtracting 2 keeps the unsigned sum from going below zero even when n
        // is 1. For n = 10, i = 0, k = 0 this gives 28 % 10 = 8.
        j = (i + n * (kWindowHalf + 1) + k - kWindowHalf) % n;
      } else {
        // The first test must come before the subtraction, which would wrap around for indices
        // before the start.
        if (i + k < kWindowHalf || i + k - kWindowHalf >= n) continue;
        j = i + k - kWindowHalf;
      }
      const double v = values[j];
      if (!std::isfinite(v)) continue;
      if (std::isnan(best) || (which == Extreme::Smallest ? v < best : v > best)) best = v;
    }
    out[i] = best;
  }
  return out;
}

MapPoint round_point(Point p) {
  return {pack::round_to_decimetre(p.x), pack::round_to_decimetre(p.z)};
}

std::vector<MapPoint> round_points(std::span<const Point> points) {
  std::vector<MapPoint> out;
  out.reserve(points.size());
  for (const Point& p : points) out.push_back(round_point(p));
  return out;
}

Nearest nearest_grid_point(const pack::PointGrid& grid, std::span<const Point> points, Point p,
                           std::int64_t radius) {
  // Squared distances: the same order, without a square root per candidate.
  Nearest best;
  bool found = false;
  double best_squared = 0;
  point_grid_cells(grid, pack::point_grid_cell(p), radius, [&](std::span<const std::size_t> cell) {
    for (const std::size_t i : cell) {
      const double dx = points[i].x - p.x, dz = points[i].z - p.z;
      const double squared = dx * dx + dz * dz;
      if (!found || squared < best_squared) {
        best.index = i;
        best_squared = squared;
        found = true;
      }
    }
  });
  // When nothing was found the distance stays infinite, so a caller's upper limit rejects it.
  if (found) best.distance = std::sqrt(best_squared);
  return best;
}

std::vector<geometry::SurfacePoint> marks_near_line(std::span<const geometry::SurfacePoint> marks,
                                                    std::span<const Point> line,
                                                    const pack::PointGrid& grid) {
  // Rounded up so that the walked cells cover the full 30 m: with 20 m cells the radius is 2.
  const auto radius = static_cast<std::int64_t>(std::ceil(kMarkRadiusM / grid.cell_size));
  std::vector<geometry::SurfacePoint> kept;
  for (const auto& mark : marks) {
    const Point at{mark.x, mark.z};
    bool near = false;
    point_grid_cells(grid, pack::point_grid_cell(at), radius,
                     [&](std::span<const std::size_t> cell) {
                       for (const std::size_t i : cell) {
                         const double dx = line[i].x - at.x, dz = line[i].z - at.z;
                         if (dx * dx + dz * dz < kMarkRadiusM * kMarkRadiusM) near = true;
                       }
                     });
    if (near) kept.push_back(mark);
  }
  return kept;
}

Point surface_cell_centre(std::uint32_t key) {
  // The high 16 bits hold x and the low 16 bits z, both signed; the int16 cast restores the sign.
  // Key 0xFFFF0002 is cell (-1, 2), with its centre at -0.5 and 2.5 cell sizes.
  const auto cx = static_cast<std::int16_t>(static_cast<std::uint16_t>(key >> 16));
  const auto cz = static_cast<std::int16_t>(static_cast<std::uint16_t>(key & 0xFFFF));
  return {(cx + 0.5) * geometry::kSurfaceCellM, (cz + 0.5) * geometry::kSurfaceCellM};
}

}  // namespace varnell_core::track::map
