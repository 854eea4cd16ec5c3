#pragma once

#include <optional>
#include <vector>

#include "track/geometry/track_line.h"
#include "track/world/world_document.h"

// Fitting a world circuit onto a path the car has driven: a rotation and translation in the
// plane, mirrored where the game's plane is the mirror image of the circuit's frame. Pure
// functions of their arguments, safe on any thread; runs on request, never per frame.
namespace varnell_core::track::world {

using geometry::Point;

// A fit passes when the path's checking samples lie below these distances (m) from the
// fitted centre line: on average, and at the 95th percentile.
inline constexpr double kFitMeanLimitM = 5.0;
inline constexpr double kFitP95LimitM = 10.0;
// The path's length may differ from the circuit's by at most this share.
inline constexpr double kFitLengthTolerance = 0.08;

struct WorldAlignment {
  double cos = 1;  // of the rotation angle
  double sin = 0;
  Point translation;         // added after rotating, m in the game's plane
  bool mirrored = false;     // the circuit's x is negated before rotating
  double mean_distance = 0;  // m, the path's checking samples from the fitted centre line

  // A circuit point (x, y) in the game's plane.
  Point apply(double x, double y) const;
};

struct WorldTrackGeometry {
  std::vector<Point> center;  // one per centre point, game plane
  std::vector<Point> left;
  std::vector<Point> right;
  // The chosen circuit; valid while the caller holds the pack it came from.
  const WorldTrack* track = nullptr;
};

// The best fit of a closed circuit onto a driven path (x, z in the game's plane, driving
// order) over mirroring, direction and the start point, or none: an open or zero-length
// circuit, a path more than 8 % longer or shorter, or a fit failing the distance limits.
std::optional<WorldAlignment> align_world_track(const WorldTrack& track,
                                                const std::vector<Point>& path);

// The circuit of the set that fits the path with the smallest mean distance (the earlier on
// a tie) with its centre line and edges placed in the game's plane; none when none fits.
std::optional<WorldTrackGeometry> world_track_map(const WorldPack& set,
                                                  const std::vector<Point>& path);

}  // namespace varnell_core::track::world
