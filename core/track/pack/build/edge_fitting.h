#pragma once

#include <optional>
#include <span>
#include <vector>

#include "json/json_fwd.h"
#include "track/geometry/track_line.h"

// Lateral offset profiles of a layout's edges, run-off limits and walls, fitted along its
// finished centre line from the scattered boundary observations of a dataset bundle file.
// Offsets are m along the line's unit normal (-dz, dx) / length; NaN is unknown. Pure
// functions; any thread.
namespace varnell_core::track::pack::build {

using geometry::Point;

enum class EdgeKind { edge, wall, runoff };

struct EdgeSample {
  double x = 0;  // m
  double z = 0;
  double hx = 0;  // direction of travel where observed, any length; (0, 0) when not given
  double hz = 0;
  EdgeKind kind = EdgeKind::edge;
  bool left = false;  // left side of the track
};

struct EdgeProfiles {
  std::vector<double> left, right;              // opposite signs
  std::vector<double> runoffLeft, runoffRight;  // NaN where there is none
  std::vector<double> wallLeft, wallRight;      // NaN where there is none
  double coverage = 0;  // 0..1: share of points with both edges known before cleaning
};

enum class WidthMode { edge, band };

// The samples of the bundle's `edges` array, in file order; none without such an array.
std::vector<EdgeSample> read_edge_samples(const json::Value& bundle);

// The next entry of `entries` that is an object with a known `kind` ("edge", "auto",
// "straddle", "wall", "runoff"), `side` "L" or "R" and numeric `x` and `z`; `entries` is
// advanced past it. None at the end.
std::optional<EdgeSample> parse_edge_sample(std::span<const json::Value>& entries);

// Gives every sample to its nearest centre point within 60 m whose direction agrees with
// the sample's (cosine at least 0.6 when it has one), takes per-point medians, fills missing
// edges from run-off and walls, decides the left side's sign by majority and cleans.
EdgeProfiles fit_track_edges(std::span<const Point> points, bool closed,
                             std::span<const EdgeSample> samples);

// Drops values that are not finite, beyond 40 m or more than 1.5 m on the wrong side, keeps
// the rest at least 0.5 m out on their side (`sign` +1 or -1), fills gaps linearly (band
// mode: only up to 4 missing points), extends an open edge profile to its ends and smooths
// with a 5-point mean of the known values.
std::vector<double> clean_width_profile(std::span<const double> values, bool closed, double sign,
                                        WidthMode mode);

// The cleaned band where it lies more than `margin` m beyond the cleaned edge (a negative
// margin keeps a band up to that far inside, moved onto the edge); NaN elsewhere.
std::vector<double> fit_outer_band(std::span<const double> band, std::span<const double> edge,
                                   bool closed, double sign, double margin);

namespace detail {
// Steps 1 to 5 of the fit: the median offset given to each point, NaN for none, indexed
// [bin][point] with the bins left edge, right edge, left run-off, right run-off, left wall,
// right wall.
std::vector<std::vector<double>> median_profiles(std::span<const Point> points, bool closed,
                                                 std::span<const EdgeSample> samples);
}  // namespace detail

}  // namespace varnell_core::track::pack::build
