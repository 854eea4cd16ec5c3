/*
 * Checks how stored packs become geometry that can be measured: centre lines with lengths and
 * bounds, offset lists, and reversed layouts derived from another track. Packs from the shared
 * builders go through build_pack_geometry, and the loaded tracks are compared point by point and
 * offset by offset. The last two tests cover the helpers beside it, line normals and the grid that
 * buckets points by cell.
 */
#include "track/pack/pack_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "support/non_finite.h"
#include "track/pack/pack_builders.h"

namespace pk = varnell_core::track::pack;
using pk::Point;
using varnell_test::pack::loop_track;
using varnell_test::pack::pack_of;
using varnell_test::pack::reverse_of;

namespace {

std::vector<std::string> ids_of(const pk::LoadedPack& pack) {
  std::vector<std::string> ids;
  for (const auto& t : pack.tracks) ids.push_back(t.id);
  return ids;
}

// The nine-point loop is closed, so its repeated first point would bring it to ten; it is still
// dropped, which shows that stored centre points are counted before that copy is added.
TEST(PackGeometry, TracksNeedTenCentrePoints) {
  auto open = loop_track("gt7:ten", 10);
  open.closed = false;
  const auto loaded = pk::build_pack_geometry(pack_of({loop_track("gt7:nine", 9), open}));
  EXPECT_EQ(ids_of(loaded), (std::vector<std::string>{"gt7:ten"}));
  const auto& t = loaded.tracks[0];
  EXPECT_EQ(t.line.points.size(), 10u);  // open: no closing copy
  EXPECT_FALSE(t.closed);
  EXPECT_FALSE(t.hasEdges);
  EXPECT_EQ(loaded.game, "gt7");
  EXPECT_EQ(loaded.built, "2026-11-01");
}

TEST(PackGeometry, ClosedTrackRepeatsItsFirstPointAndKeepsOneOffsetPerCentrePoint) {
  auto t = loop_track("gt7:loop", 500);
  t.left.assign(500, -4.0f);
  // A stored zero stands for an unknown offset and must come out as NaN, while the 0.1 beside it
  // is kept as a real value.
  t.left[7] = 0.0f;  // unknown
  t.left[8] = 0.1f;
  t.right.assign(500, 4.0f);
  t.wallRight.assign(499, 9.0f);  // wrong length: absent
  const auto loaded = pk::build_pack_geometry(pack_of({t}));
  ASSERT_EQ(loaded.tracks.size(), 1u);
  const auto& l = loaded.tracks[0];
  ASSERT_EQ(l.line.points.size(), 501u);
  EXPECT_EQ(l.line.points.back(), l.line.points.front());
  // The 500 points lie on a circle of radius 100, so the length is 500 chords of 2 * 100 * sin(pi
  // / 500), about 628.314, slightly less than the circumference.
  EXPECT_NEAR(l.line.total_length(), 2 * 100 * 500 * std::sin(std::numbers::pi / 500), 1e-3);
  EXPECT_TRUE(l.hasEdges);
  EXPECT_EQ(l.left.size(), 500u);
  EXPECT_TRUE(std::isnan(l.left[7]));
  // The expected value is the float widened to double; a plain 0.1 would differ in the later
  // digits and fail.
  EXPECT_EQ(l.left[8], static_cast<double>(0.1f));
  EXPECT_TRUE(l.wallRight.empty());
  // Bounds over the centre points.
  EXPECT_NEAR(l.min.x, -100, 1e-3);
  EXPECT_NEAR(l.max.z, 100, 1e-2);
}

// Left and right count as a pair: one missing point in left also discards a right list of the
// correct length. The runoff list is judged by its own length and stays.
TEST(PackGeometry, EdgesOfTheWrongLengthAreAbsentWhileOtherListsAreJudgedAlone) {
  auto t = loop_track("gt7:x", 500);
  t.left.assign(499, -4.0f);
  t.right.assign(500, 4.0f);
  t.runoffLeft.assign(500, -9.0f);
  const auto loaded = pk::build_pack_geometry(pack_of({t}));
  const auto& l = loaded.tracks.at(0);
  EXPECT_FALSE(l.hasEdges);
  EXPECT_TRUE(l.left.empty());
  EXPECT_TRUE(l.right.empty());
  EXPECT_EQ(l.runoffLeft.size(), 500u);
}

TEST(PackGeometry, ReversedLayoutOfAClosedTrackRunsBackwardsWithSwappedNegatedOffsets) {
  auto f = loop_track("gt7:fwd", 500);
  // Each offset encodes its index, so a reversal that is off by one shows up as a wrong number.
  for (std::size_t k = 0; k < 500; ++k) {
    f.left.push_back(-1.0f - static_cast<float>(k));
    f.right.push_back(1.0f + static_cast<float>(k));
    f.runoffRight.push_back(k == 499 ? 33.0f : 0.0f);
  }
  f.labels = {{"Turn 1", 1, 2}};
  // The first reverse stands before its source in the pack, yet the source comes first in the
  // result: derived layouts follow the ordinary ones. Those whose source is absent, or was dropped
  // for having nine points, vanish without an error.
  const auto loaded = pk::build_pack_geometry(
      pack_of({reverse_of("gt7:rev", "gt7:fwd"), f, reverse_of("gt7:rev2", "gt7:fwd"),
               reverse_of("gt7:lost", "gt7:none"), reverse_of("gt7:short", "gt7:nine"),
               loop_track("gt7:nine", 9)}));
  EXPECT_EQ(ids_of(loaded), (std::vector<std::string>{"gt7:fwd", "gt7:rev", "gt7:rev2"}));
  const auto& fwd = loaded.tracks[0];
  const auto& rev = loaded.tracks[1];
  ASSERT_EQ(rev.line.points.size(), 501u);
  // The reverse starts at the forward line's last centre point, 499, not at its closing copy,
  // point 500. Starting at the copy would put the same place twice in a row.
  EXPECT_EQ(rev.line.points[0], fwd.line.points[499]);
  EXPECT_EQ(rev.line.points[1], fwd.line.points[498]);
  EXPECT_EQ(rev.line.points[499], fwd.line.points[0]);
  EXPECT_EQ(rev.line.points[500], fwd.line.points[499]);
  EXPECT_TRUE(rev.closed);  // its own stored `closed` is false
  EXPECT_TRUE(rev.reverseDerived);
  EXPECT_FALSE(fwd.reverseDerived);
  EXPECT_TRUE(rev.hasEdges);
  EXPECT_EQ(rev.name, "Reverse gt7:fwd");
  EXPECT_EQ(rev.runoffLeft.at(0), -33.0);         // minus the forward runoffRight at 499
  EXPECT_TRUE(std::isnan(rev.runoffLeft.at(1)));  // unknown stays unknown
  EXPECT_TRUE(rev.runoffRight.empty());
  // Forward right at 499 is 1 + 499 = 500; seen while driving the other way it lies on the left,
  // hence -500.
  EXPECT_EQ(rev.left.at(0), -500.0);  // -rev(right)
  EXPECT_EQ(rev.right.at(0), 500.0);  // -rev(left)
  EXPECT_EQ(rev.labels, fwd.labels);
  EXPECT_EQ(rev.min, fwd.min);
  // The same chords are added up in another order, so the sums may differ in the last bits.
  EXPECT_NEAR(rev.line.total_length(), fwd.line.total_length(), 1e-6);
}

// Reversing twice must give back the very same points, including the closing copy: with 20 points,
// b starts at 19 and c at 0 again.
TEST(PackGeometry, AReverseCanDeriveFromAnEarlierReverse) {
  const auto loaded = pk::build_pack_geometry(pack_of(
      {loop_track("gt7:a", 20), reverse_of("gt7:b", "gt7:a"), reverse_of("gt7:c", "gt7:b")}));
  ASSERT_EQ(ids_of(loaded), (std::vector<std::string>{"gt7:a", "gt7:b", "gt7:c"}));
  EXPECT_EQ(loaded.tracks[2].line.points, loaded.tracks[0].line.points);
}

// The normal is the tangent (x, z) turned to (-z, x) and scaled to length one, so a line along +x
// gives (0, 1). Inner and closed corners take the tangent from the previous to the next point.
TEST(LineNormals, OpenLineClosedSquareAndDegenerateInputs) {
  const std::vector<Point> open = {{0, 0}, {10, 0}, {20, 0}};
  for (const Point n : pk::line_normals(open, false)) EXPECT_EQ(n, (Point{0, 1}));

  const std::vector<Point> square = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  const auto normals = pk::line_normals(square, true);
  const double h = std::sqrt(0.5);
  // Corner 0: from (0,10) to (10,0), t = (10,-10).
  EXPECT_NEAR(normals[0].x, h, 1e-12);
  EXPECT_NEAR(normals[0].z, h, 1e-12);
  // Corner 2: from (10,0) to (0,10), t = (-10,10).
  EXPECT_NEAR(normals[2].x, -h, 1e-12);
  EXPECT_NEAR(normals[2].z, -h, 1e-12);

  EXPECT_TRUE(pk::line_normals({}, true).empty());
  const std::vector<Point> one = {{3, 4}};
  // A single point has no direction, and its normal is zero, not the NaN a division by zero length
  // would give.
  EXPECT_EQ(pk::line_normals(one, false), (std::vector<Point>{{0, 0}}));
}

TEST(PointGrid, CellsAreTwentyMetresFlooredAndSaturating) {
  using varnell_test::kNaN;
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  struct Case {
    Point p;
    pk::GridCell cell;
  };
  // -0.1 must land in cell -1; truncating toward zero would merge the cells on both sides of the
  // axis. NaN goes to 0 and huge values to the integer limits, since converting them directly is
  // undefined behaviour in C++.
  const Case cases[] = {{{19.9, -0.1}, {0, -1}},
                        {{-20, 40}, {-1, 2}},
                        {{kNaN, 20}, {0, 1}},
                        {{1e300, -1e300}, {kMax, kMin}}};
  for (const auto& c : cases) EXPECT_EQ(pk::point_grid_cell(c.p), c.cell) << c.p.x << "," << c.p.z;

  const std::vector<Point> points = {{1, 1}, {25, 1}, {2, 19}, {-1, 0}};
  const auto grid = pk::build_point_grid(points);
  EXPECT_EQ(grid.cell_size, 20.0);
  const auto first = grid.at({0, 0});
  // Cells hold indices into the input, in ascending order: points 0 and 2 both fall in the first
  // cell.
  EXPECT_EQ(std::vector<std::size_t>(first.begin(), first.end()), (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(grid.at({-1, 0}).size(), 1u);
  // Asking for a cell without points gives an empty range, so callers need no check beforehand.
  EXPECT_TRUE(grid.at({5, 5}).empty());
}

}  // namespace
