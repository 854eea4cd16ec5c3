/*
 * Checks the polyline functions on small lines whose answers can be worked out by hand. A line is
 * built from points by track_line_lengths, which adds the running distance at each point;
 * projection, lookup by distance, resampling and line comparison then work from those distances.
 * Smoothing, simplifying and resampling by spacing take and return bare points. Many cases sit on
 * limits: empty and one-point lines, repeated points, NaN, ties and windows that miss the line.
 */
#include "track/geometry/track_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/non_finite.h"

namespace geo = varnell_core::track::geometry;
using geo::Point;

namespace {

using varnell_test::kInf;
using varnell_test::kNaN;

// Lies on the x axis from the origin, so the distance along the line equals x and expected values
// can be read straight from the coordinates. It has segments + 1 points.
geo::TrackLine straight(double length, int segments) {
  std::vector<Point> pts;
  for (int i = 0; i <= segments; ++i) pts.push_back({length * i / segments, 0});
  return geo::track_line_lengths(std::move(pts));
}

// A closed square loop of side `side` starting at the origin, `per_side` points a side.
std::vector<Point> square(double side, int per_side) {
  std::vector<Point> pts;
  const Point corners[] = {{0, 0}, {side, 0}, {side, side}, {0, side}};
  for (int c = 0; c < 4; ++c) {
    const Point a = corners[c];
    const Point b = corners[(c + 1) % 4];
    // Stops before corner b, which the next side adds as its own start. No corner is repeated, and
    // the loop ends one step short of the origin.
    for (int i = 0; i < per_side; ++i) {
      const double t = static_cast<double>(i) / per_side;
      pts.push_back({a.x + t * (b.x - a.x), a.z + t * (b.z - a.z)});
    }
  }
  return pts;
}

TEST(TrackLine, LengthsOfEmptySingleAndPolyline) {
  const auto empty = geo::track_line_lengths({});
  EXPECT_TRUE(empty.cumulative.empty());
  EXPECT_EQ(empty.total_length(), 0);
  EXPECT_EQ(geo::track_line_lengths({{3, 4}}).cumulative, std::vector<double>{0});
  const auto line = geo::track_line_lengths({{0, 0}, {3, 4}, {3, 4}, {3, 10}});
  // A repeated point adds no length but keeps its entry, so distances never decrease but may be
  // equal: 0, 5, 5, 11.
  EXPECT_EQ(line.cumulative, (std::vector<double>{0, 5, 5, 11}));
  EXPECT_EQ(line.total_length(), 11);
}

TEST(TrackLine, ProjectionWindowRefusals) {
  const auto line = straight(100, 10);
  EXPECT_FALSE(geo::project_on_track_line(geo::track_line_lengths({{1, 1}}), {1, 1}, -kInf, kInf));
  EXPECT_FALSE(geo::project_on_track_line(line, {50, 1}, 100.5, kInf));  // from past the end
  // 55 lies in the segment that starts at 50, and the window is refused because 49 is before that
  // start, not merely because it is before 55.
  EXPECT_FALSE(geo::project_on_track_line(line, {50, 1}, 55, 49));       // to before from's segment
  EXPECT_FALSE(geo::project_on_track_line(line, {50, 1}, 0, kNaN));
  // A NaN from starts at the first segment.
  const auto hit = geo::project_on_track_line(line, {5, 2}, kNaN, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->segment, 0u);
}

TEST(TrackLine, ProjectionWindowExaminesWholeEdgeSegments) {
  const auto line = straight(100, 10);
  // Window 25..35 covers segments 2 and 3 only; a point near 80 m lands on segment 3's end.
  const auto hit = geo::project_on_track_line(line, {80, 3}, 25, 35);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->segment, 3u);
  // The window picks segments and does not clip the result, so along may lie past the window's
  // end: 40 here for an end of 35.
  EXPECT_DOUBLE_EQ(hit->along, 40);
  EXPECT_DOUBLE_EQ(hit->lateral, std::hypot(40, 3));
}

TEST(TrackLine, ProjectionBeyondEndClampsToLastPoint) {
  const auto hit = geo::project_on_track_line(straight(100, 4), {130, 0}, -kInf, kInf);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->segment, 3u);
  EXPECT_DOUBLE_EQ(hit->along, 100);
  // Past the end, lateral is the distance to the last point, 130 - 100 = 30, and not an offset
  // across the line, which would be 0.
  EXPECT_DOUBLE_EQ(hit->lateral, 30);
}

TEST(TrackLine, ProjectionTieGoesToEarlierSegment) {
  // (0, 5) is 5 m from the shared vertex of both segments.
  const auto line = geo::track_line_lengths({{-10, 0}, {0, 0}, {10, 0}});
  const auto hit = geo::project_on_track_line(line, {0, 5}, -kInf, kInf);
  ASSERT_TRUE(hit);
  // Both segments are exactly 5 m away at the shared vertex; a later segment replaces an earlier
  // one only when strictly nearer.
  EXPECT_EQ(hit->segment, 0u);
  EXPECT_DOUBLE_EQ(hit->along, 10);
  EXPECT_DOUBLE_EQ(hit->lateral, 5);
}

// The segment has no length to divide by, so the position along it stays 0 and lateral is the
// distance to the point, 5.
TEST(TrackLine, ProjectionOnRepeatedPointUsesItsStart) {
  const auto line = geo::track_line_lengths({{0, 0}, {0, 0}});
  const auto hit = geo::project_on_track_line(line, {3, 4}, -kInf, kInf);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->segment, 0u);
  EXPECT_EQ(hit->along, 0);
  EXPECT_DOUBLE_EQ(hit->lateral, 5);
}

TEST(TrackLine, PointAtClampsAndInterpolates) {
  const auto line = geo::track_line_lengths({{0, 0}, {10, 0}, {10, 10}});
  EXPECT_FALSE(geo::track_line_point_at(geo::track_line_lengths({}), 1));
  EXPECT_EQ(geo::track_line_point_at(line, -5), (Point{0, 0}));
  EXPECT_EQ(geo::track_line_point_at(line, 25), (Point{10, 10}));
  EXPECT_EQ(geo::track_line_point_at(line, 15), (Point{10, 5}));
  EXPECT_EQ(geo::track_line_point_at(geo::track_line_lengths({{2, 3}}), 7), (Point{2, 3}));
  // A NaN distance still yields a point, with NaN in it, so having a value doesn't prove the point
  // is finite. Only a line without points gives nothing.
  EXPECT_TRUE(std::isnan(geo::track_line_point_at(line, kNaN)->x));
}

TEST(TrackLine, ResampleCounts) {
  const auto line = straight(90, 3);
  EXPECT_TRUE(geo::resample_track_line(line, 0).empty());
  EXPECT_TRUE(geo::resample_track_line(geo::track_line_lengths({}), 5).empty());
  EXPECT_EQ(geo::resample_track_line(line, 1), (std::vector<Point>{{0, 0}}));
  EXPECT_EQ(geo::resample_track_line(line, 2), (std::vector<Point>{{0, 0}, {90, 0}}));
  // Both ends are included, so 4 points leave 3 gaps of 90 / 3 = 30 m. A count of 1 has no gap and
  // gives the start alone.
  EXPECT_EQ(geo::resample_track_line(line, 4),
            (std::vector<Point>{{0, 0}, {30, 0}, {60, 0}, {90, 0}}));
  EXPECT_EQ(geo::resample_track_line(geo::track_line_lengths({{1, 1}}), 3),
            (std::vector<Point>(3, Point{1, 1})));
}

TEST(TrackLine, MeanLineDistance) {
  const auto a = straight(100, 10);
  auto shifted_points = a.points;
  for (auto& p : shifted_points) p.z += 3;
  const auto b = geo::track_line_lengths(shifted_points);
  EXPECT_NEAR(geo::mean_line_distance(a, b, 120), 3, 1e-9);
  // A line with fewer than two points has no segment to project onto, so the distance is infinite
  // whichever side it is on.
  EXPECT_EQ(geo::mean_line_distance(a, geo::track_line_lengths({{0, 0}}), 120), kInf);
  EXPECT_EQ(geo::mean_line_distance(geo::track_line_lengths({}), a, 120), kInf);
}

TEST(TrackLine, SmoothThinsSkipsJumpsAndDropsNonFinite) {
  // 4 kept points: no smoothing pass. 31 m jump dropped, next measured from the same point.
  const std::vector<Point> pts = {{0, 0}, {1, 0}, {kNaN, 0}, {2, 0}, {33, 0}, {4, 1}, {6, 0}};
  // With spacing 2 and jump limit 30, (1, 0) is too close to the start and (33, 0) is 31 m from
  // (2, 0). (4, 1) is then measured from (2, 0), about 2.24 m, and kept.
  EXPECT_EQ(geo::smooth_track_line(pts, 2, 30, 0),
            (std::vector<Point>{{0, 0}, {2, 0}, {4, 1}, {6, 0}}));
}

TEST(TrackLine, SmoothPassAveragesInteriorPoints) {
  // Five points are enough for a pass. Each inner point becomes a quarter of each neighbour plus
  // half of itself: z = 4 turns into (0 + 2 * 4 + 0) / 4 = 2. The ends stay put.
  const std::vector<Point> pts = {{0, 0}, {2, 0}, {4, 4}, {6, 0}, {8, 0}};
  // The pass gives (0,0) (2,1) (4,2) (6,1) (8,0), computed from the values before it;
  // (2,1) and (6,1) then lie on their chords and simplification drops them.
  EXPECT_EQ(geo::smooth_track_line(pts, 2, 30, 0), (std::vector<Point>{{0, 0}, {4, 2}, {8, 0}}));
}

TEST(TrackLine, SimplifyKeepsOnlyStrictlyFartherPoints) {
  std::vector<Point> collinear;
  for (int i = 0; i < 100; ++i) collinear.push_back({i * 1.0, i * 2.0});
  EXPECT_EQ(geo::simplify_track_line(collinear, 0.6), (std::vector<Point>{{0, 0}, {99, 198}}));
  const std::vector<Point> bump = {{0, 0}, {5, 0.6}, {10, 0}};
  // The middle point is 0.6 m off the chord, and a distance equal to the tolerance is not enough
  // to keep it.
  EXPECT_EQ(geo::simplify_track_line(bump, 0.6).size(), 2u);
  EXPECT_EQ(geo::simplify_track_line(bump, 0.59).size(), 3u);
  const std::vector<Point> two = {{0, 0}, {1, 1}};
  EXPECT_EQ(geo::simplify_track_line(two, 5), two);
}

TEST(TrackLine, ResampleBySpacingOpenAndClosed) {
  const auto open = geo::resample_line_by_spacing({{0, 0}, {100, 0}}, 3, false);
  // 100 m at a wanted 3 m gives 33 equal gaps, so the real spacing is 100 / 33, about 3.03 m, and
  // the last point falls exactly on the end.
  ASSERT_EQ(open.size(), 34u);
  EXPECT_NEAR(open[1].x, 100.0 / 33, 1e-9);
  EXPECT_EQ(open.back(), (Point{100, 0}));

  const auto loop = geo::resample_line_by_spacing(square(25, 5), 3, true);
  // The side back to the origin counts, making 100 m and 33 gaps again, but the end of the last
  // gap is the start itself and is left out: 33 points, not 34.
  ASSERT_EQ(loop.size(), 33u);
  EXPECT_EQ(loop.front(), (Point{0, 0}));
  EXPECT_GT(std::hypot(loop.back().x, loop.back().z), 1);

  const std::vector<Point> short_line = {{0, 0}, {0, 0}, {kNaN, 1}, {2, 0}};
  // The repeated and NaN points are dropped first; the 2 m left are shorter than one spacing, so
  // just the two ends remain.
  EXPECT_EQ(geo::resample_line_by_spacing(short_line, 3, false),
            (std::vector<Point>{{0, 0}, {2, 0}}));
  EXPECT_EQ(geo::resample_line_by_spacing({{0, 0}, {2, 0}}, 3, true),
            (std::vector<Point>{{0, 0}, {2, 0}}));
}

}  // namespace
