#pragma once

#include <cstddef>
#include <optional>
#include <vector>

// The track line: a polyline in the game's horizontal plane with the running distance of
// each point, and the pure operations on it shared by identification, the track map, packs
// and world circuits. Nothing here keeps state or takes a lock; a built line is never
// changed, so one line may be read from several threads at once.
namespace varnell_core::track::geometry {

// A position in metres in a horizontal plane (the game's x and z).
struct Point {
  double x = 0;
  double z = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

// A circle holding every point of a run of segments: its centre and radius (m), the radius
// a little wide so that rounding never puts a point outside.
struct LineBound {
  double x = 0;
  double z = 0;
  double radius = 0;
};

// Segments per bound of a line's chunks, and per bound of its groups of chunks.
inline constexpr std::size_t kChunkSegments = 8;
inline constexpr std::size_t kGroupSegments = 64;

struct TrackLine {
  std::vector<Point> points;       // driving order; finite coordinates
  std::vector<double> cumulative;  // one per point: cumulative[0] = 0, never decreasing
  // Bounds of each segment, of segments 8c..8c+7 and of segments 64g..64g+63 (fewer at the
  // end), for the projection near a position to rule out a segment or a whole run of them with
  // one compare. Made with the line by track_line_lengths; a line without them (built by hand)
  // is searched without.
  std::vector<LineBound> segment_bounds;
  std::vector<LineBound> chunk_bounds;
  std::vector<LineBound> group_bounds;

  // The last cumulative distance (m), 0 for an empty line.
  double total_length() const { return cumulative.empty() ? 0.0 : cumulative.back(); }
};

// A position's nearest point on a line.
struct LineProjection {
  std::size_t segment = 0;  // segment k joins points k and k + 1
  double along = 0;         // m along the line
  double lateral = 0;       // m from the position; never negative, the side is not given
};

// Keeps the points as given and computes their running distances and bounds.
TrackLine track_line_lengths(std::vector<Point> points);

// The nearest point over the segments from the one on which `from` lies to the last one
// starting at or before `to` (m along the line). A window of -inf..+inf searches the whole
// line. None for fewer than two points, `from` past the end, or `to` before the window.
std::optional<LineProjection> project_on_track_line(const TrackLine& line, Point p, double from,
                                                    double to);

// The same answer as project_on_track_line, found by first measuring the segment at `near`
// (m along the line, usually the last projection) and then passing over every segment that
// the line's bounds (else the triangle inequality along the line) prove farther than the best
// so far. The line's running distances and bounds must be its own (as track_line_lengths
// computes them); with a NaN `near` nothing is ruled out before the first segment measured.
std::optional<LineProjection> project_on_track_line_near(const TrackLine& line, Point p,
                                                         double from, double to, double near);

// Where a projection found the ends of its window and its starting point among a line's
// running distances (indexes into `cumulative`), for the next projection close by to search
// from there. Only ever a guess: any value (the default, a stale one, another line's) gives
// the same answer, a close one just sooner. Plain data of its holder.
struct ProjectionHint {
  std::size_t from = 0;
  std::size_t to = 0;
  std::size_t near = 0;
};

// The same answer again, its searches started at `hint`, which it updates: for a caller
// projecting a moving position frame after frame.
std::optional<LineProjection> project_on_track_line_near(const TrackLine& line, Point p,
                                                         double from, double to, double near,
                                                         ProjectionHint& hint);

// The point at distance d (clamped to the line); none for an empty line.
std::optional<Point> track_line_point_at(const TrackLine& line, double d);

// n points evenly spaced along the line, first to last; empty for n = 0 or an empty line.
std::vector<Point> resample_track_line(const TrackLine& line, std::size_t n);

// Symmetric mean lateral distance (m) of n resampled points of each line onto the other;
// +inf when undefined.
double mean_line_distance(const TrackLine& a, const TrackLine& b, std::size_t n);

// Cleans a driven path: drops non-finite points, thins points closer than min_spacing and
// skips jumps beyond max_jump (both against the last kept point), one smoothing pass when
// more than 4 remain, then simplification with `tolerance` (all m).
std::vector<Point> smooth_track_line(const std::vector<Point>& points, double min_spacing,
                                     double max_jump, double tolerance);

// Ramer-Douglas-Peucker with an explicit stack; a point is kept only when strictly farther
// than `tolerance` (m, not negative) from its chord.
std::vector<Point> simplify_track_line(const std::vector<Point>& points, double tolerance);

// Points evenly spaced about `spacing` m (positive) apart along the finite points; a closed
// line returns to its start without repeating the first point.
std::vector<Point> resample_line_by_spacing(const std::vector<Point>& points, double spacing,
                                            bool closed);

}  // namespace varnell_core::track::geometry
