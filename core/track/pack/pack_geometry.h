#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "track/geometry/track_line.h"
#include "track/pack/pack_document.h"

// The loaded form of a pack: closed rings, track lines with their distances, 64-bit offset
// profiles with NaN for unknown, and concrete geometry for reversed layouts. Built once per
// load on the loading thread, never changed afterwards, shared read-only by every thread.
namespace varnell_core::track::pack {

using geometry::Point;
using geometry::TrackLine;

// Fewer centre points than this and a stored layout is left out.
inline constexpr std::size_t kMinPackCenterPoints = 10;

struct LoadedPackTrack {
  std::string id;
  std::string name;
  std::string layout;
  // Driving order; a closed track ends with a copy of its first point.
  TrackLine line;
  // One entry per centre point (never for the closing copy), m along the line's unit normal,
  // NaN where unknown; empty when absent. left and right are both present or both empty.
  std::vector<double> left, right;
  std::vector<double> runoffLeft, runoffRight;
  std::vector<double> wallLeft, wallRight;
  std::vector<PackLabel> labels;
  Point min;  // smallest x and z of the centre points
  Point max;  // largest x and z
  bool reverseDerived = false;
  bool closed = false;
  bool hasEdges = false;
};

struct LoadedPack {
  std::string game;
  std::string built;
  // Loaded tracks in stored order, then the derived reversed ones.
  std::vector<LoadedPackTrack> tracks;
};

// The loaded form of a decoded pack. Never fails: a track with fewer than 10 centre points,
// or a reversal of a missing track, is left out.
LoadedPack build_pack_geometry(const TrackPack& pack);

// The loaded form of the next track from `tracks` with at least 10 centre points, or none at
// the end; `tracks` is advanced past the one yielded.
std::optional<LoadedPackTrack> load_pack_track(std::span<const PackTrack>& tracks);

// One unit normal (-dz, dx) / |t| per point, t running from the previous to the next point
// (wrapping when closed, clamped at the ends when open); (0, 0) where t is zero.
std::vector<Point> line_normals(std::span<const Point> points, bool closed);

// A spatial hash of points in 20 m cells.
inline constexpr double kPointGridCellM = 20.0;

struct GridCell {
  std::int64_t cx = 0;
  std::int64_t cz = 0;
  friend bool operator==(const GridCell&, const GridCell&) = default;
};

struct GridCellHash {
  std::size_t operator()(const GridCell& c) const noexcept {
    const auto x = static_cast<std::uint64_t>(c.cx) * 0x9E3779B97F4A7C15ULL;
    return static_cast<std::size_t>(x ^ static_cast<std::uint64_t>(c.cz));
  }
};

// floor(x / 20), floor(z / 20), saturating at the 64-bit range; NaN gives 0.
GridCell point_grid_cell(Point p);

struct PointGrid {
  double cell_size = kPointGridCellM;
  // Indices of the points in each cell, ascending.
  std::unordered_map<GridCell, std::vector<std::size_t>, GridCellHash> cells;

  // The indices of one cell, empty when it holds none.
  std::span<const std::size_t> at(GridCell cell) const;
};

PointGrid build_point_grid(std::span<const Point> points);

}  // namespace varnell_core::track::pack
