/*
 * Turns stored layouts into measurable geometry in two passes: layouts with enough centre points
 * are loaded first, then entries with a `reverseOf` get a derived copy of their forward layout,
 * which has to be loaded by then. Offsets stay parallel to the centre points throughout, while a
 * closed line carries one extra point at its end. The normals and the point grid are independent
 * helpers over plain point lists.
 */
#include "track/pack/pack_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "util/nan.h"

namespace varnell_core::track::pack {
namespace {

using util::kNaN;

// A stored offset of exactly 0 means unknown.
std::vector<double> offsets_of(const std::vector<float>& stored, std::size_t n) {
  std::vector<double> out;
  // A profile whose length differs from the centre line's counts as absent, because its entries
  // could not be paired with points.
  if (stored.size() != n) return out;
  out.reserve(n);
  for (float v : stored) out.push_back(v == 0.0f ? kNaN : static_cast<double>(v));
  return out;
}

// rev(a) with every sign inverted; NaN stays NaN.
std::vector<double> reversed_negated(const std::vector<double>& values) {
  std::vector<double> out(values.rbegin(), values.rend());
  for (double& v : out) v = -v;
  return out;
}

// Needs at least one centre point for front(); load_pack_track guarantees 10.
LoadedPackTrack load_one(const PackTrack& t) {
  const std::size_t n = t.center.size();
  LoadedPackTrack out;
  out.id = t.id;
  out.name = t.name;
  out.layout = t.layout;
  std::vector<Point> points;
  points.reserve(n + 1);
  for (const auto& p : t.center) points.push_back({p.x, p.z});
  out.min = out.max = points.front();
  for (const Point& p : points) {
    out.min = {std::min(out.min.x, p.x), std::min(out.min.z, p.z)};
    out.max = {std::max(out.max.x, p.x), std::max(out.max.z, p.z)};
  }
  // Added after the bounds are taken and without changing `n`: a loop of 100 centre points has 101
  // line points and still 100 offsets.
  if (t.closed) points.push_back(points.front());
  out.line = geometry::track_line_lengths(std::move(points));
  out.hasEdges = t.left.size() == n && t.right.size() == n;
  if (out.hasEdges) {
    out.left = offsets_of(t.left, n);
    out.right = offsets_of(t.right, n);
  }
  out.runoffLeft = offsets_of(t.runoffLeft, n);
  out.runoffRight = offsets_of(t.runoffRight, n);
  out.wallLeft = offsets_of(t.wallLeft, n);
  out.wallRight = offsets_of(t.wallRight, n);
  out.labels = t.labels;
  out.closed = t.closed;
  return out;
}

// Forward geometry f driven backwards under the identity of r. The reversed normal points
// the other way, so negating the swapped offsets keeps every boundary where it is.
LoadedPackTrack reversed(const PackTrack& r, const LoadedPackTrack& f) {
  std::vector<Point> points = f.line.points;
  // The closing copy has to go before the reversal: A B C A becomes A B C, then C B A, then C B A
  // C. Reversing with it in place would start at A and leave the reversed offsets beside the wrong
  // points.
  if (f.closed && points.size() > 1) points.pop_back();
  std::reverse(points.begin(), points.end());
  if (f.closed && !points.empty()) points.push_back(points.front());
  LoadedPackTrack out;
  out.id = r.id;
  out.name = r.name;
  out.layout = r.layout;
  out.line = geometry::track_line_lengths(std::move(points));
  // A forward right offset of -4 becomes a left offset of 4 here.
  out.left = reversed_negated(f.right);
  out.right = reversed_negated(f.left);
  out.runoffLeft = reversed_negated(f.runoffRight);
  out.runoffRight = reversed_negated(f.runoffLeft);
  out.wallLeft = reversed_negated(f.wallRight);
  out.wallRight = reversed_negated(f.wallLeft);
  out.labels = f.labels;
  out.min = f.min;
  out.max = f.max;
  out.reverseDerived = true;
  out.closed = f.closed;
  out.hasEdges = f.hasEdges;
  return out;
}

// floor(v / 20) as a 64-bit integer, saturating; NaN gives 0.
std::int64_t cell_index(double v) {
  // Flooring, not truncation, keeps cells equal in size around zero: -5 m gives cell -1 and 5 m
  // gives cell 0.
  const double c = std::floor(v / kPointGridCellM);
  if (std::isnan(c)) return 0;
  // Casting a double outside the integer's range is undefined, so both ends are cut first; -2^63
  // itself still fits, hence the strict test below.
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  if (c >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (c < -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(c);
}

}  // namespace

std::optional<LoadedPackTrack> load_pack_track(std::span<const PackTrack>& tracks) {
  while (!tracks.empty()) {
    const PackTrack& t = tracks.front();
    tracks = tracks.subspan(1);
    if (t.center.size() >= kMinPackCenterPoints) return load_one(t);
  }
  return std::nullopt;
}

LoadedPack build_pack_geometry(const TrackPack& pack) {
  LoadedPack out;
  out.game = pack.game;
  out.built = pack.built;
  std::span<const PackTrack> rest(pack.tracks);
  while (auto loaded = load_pack_track(rest)) out.tracks.push_back(std::move(*loaded));
  for (const PackTrack& r : pack.tracks) {
    if (!r.reverseOf) continue;
    // The search also sees copies derived in earlier turns, so a target that exists only as a
    // derived copy has to come earlier in the pack.
    const auto forward = std::find_if(out.tracks.begin(), out.tracks.end(),
                                      [&](const auto& t) { return t.id == *r.reverseOf; });
    if (forward == out.tracks.end()) continue;
    // Appending may move the list: build the copy before pushing.
    LoadedPackTrack derived = reversed(r, *forward);
    out.tracks.push_back(std::move(derived));
  }
  return out;
}

std::vector<Point> line_normals(std::span<const Point> points, bool closed) {
  const std::size_t n = points.size();
  std::vector<Point> out;
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    // Adding n before subtracting keeps the unsigned index from wrapping at 0: in a ring of 4
    // points, point 0 has neighbours 3 and 1. At an open end the point itself stands in, which
    // gives a one-sided tangent.
    const std::size_t prev = closed ? (i + n - 1) % n : (i == 0 ? 0 : i - 1);
    const std::size_t next = closed ? (i + 1) % n : std::min(i + 1, n - 1);
    const double dx = points[next].x - points[prev].x;
    const double dz = points[next].z - points[prev].z;
    const double length = std::max(std::hypot(dx, dz), 1e-9);
    out.push_back({-dz / length, dx / length});
  }
  return out;
}

GridCell point_grid_cell(Point p) { return {cell_index(p.x), cell_index(p.z)}; }

// Uses find so that looking up an empty cell adds nothing; the view lasts as long as that cell's
// list is unchanged.
std::span<const std::size_t> PointGrid::at(GridCell cell) const {
  const auto it = cells.find(cell);
  if (it == cells.end()) return {};
  return it->second;
}

PointGrid build_point_grid(std::span<const Point> points) {
  PointGrid grid;
  for (std::size_t i = 0; i < points.size(); ++i)
    grid.cells[point_grid_cell(points[i])].push_back(i);
  return grid;
}

}  // namespace varnell_core::track::pack
