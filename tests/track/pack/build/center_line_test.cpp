#include "track/pack/build/center_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace varnell_core::track::pack::build {
namespace {

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Points every `step` m from a to b, a included, b left out.
void walk(std::vector<Point>& out, Point a, Point b, double step) {
  const double length = distance(a, b);
  const auto n = static_cast<int>(std::ceil(length / step - 1e-9));
  for (int i = 0; i < n; ++i) {
    const double f = i * step / length;
    out.push_back({a.x + f * (b.x - a.x), a.z + f * (b.z - a.z)});
  }
}

// A rectangle 0..w by 0..h driven counter-clockwise from (gap, 0) round to (0, 0): an open
// line whose ends are exactly `gap` m apart, the missing stretch on the bottom side.
std::vector<Point> open_rectangle(double gap, double w, double h) {
  std::vector<Point> out;
  walk(out, {gap, 0}, {w, 0}, 5);
  walk(out, {w, 0}, {w, h}, 5);
  walk(out, {w, h}, {0, h}, 5);
  walk(out, {0, h}, {0, 0}, 5);
  out.push_back({0, 0});
  return out;
}

// The whole rectangle as a ring, every 2 m from (0, 0), counter-clockwise; with a range the
// bottom side has points only at x = from, from + 2, ... up to `to`.
std::vector<Point> rectangle_path(double w, double h, double from = 0, double to = -1) {
  std::vector<Point> out;
  if (to < 0) {
    walk(out, {0, 0}, {w, 0}, 2);
  } else {
    for (double x = from; x <= to; x += 2) out.push_back({x, 0});
  }
  walk(out, {w, 0}, {w, h}, 2);
  walk(out, {w, h}, {0, h}, 2);
  walk(out, {0, h}, {0, 0}, 2);
  return out;
}

TEST(CloseLineGap, GapsFrom40To600MetresAreClosedAndOthersAreNot) {
  struct Case {
    double gap;
    bool closes;
  };
  const Case cases[] = {{39, false}, {40, true}, {600, true}, {601, false}};
  for (const auto& c : cases) {
    const auto base = open_rectangle(c.gap, c.gap + 300, 200);
    const auto out = close_line_gap(base, rectangle_path(c.gap + 300, 200));
    ASSERT_EQ(out.has_value(), c.closes) << c.gap;
    if (!out) continue;
    // The base, then the bottom side's off-line points (more than 8 m from both ends) in
    // driving order, ending within 40 m of the start.
    ASSERT_GT(out->size(), base.size());
    EXPECT_EQ(std::vector<Point>(out->begin(), out->begin() + base.size()), base);
    const Point first_added = (*out)[base.size()];
    EXPECT_GT(first_added.x, 8);
    EXPECT_LE(first_added.x, 10);
    EXPECT_EQ(first_added.z, 0);
    EXPECT_LE(distance(out->back(), base.front()), 10) << c.gap;
    EXPECT_GT(out->back().x, first_added.x);
  }
}

TEST(CloseLineGap, AStretchRecordedBackwardsIsReversedBeforeItIsAppended) {
  const auto base = open_rectangle(100, 400, 200);
  auto path = rectangle_path(400, 200);
  const auto forward = close_line_gap(base, path);
  std::reverse(path.begin(), path.end());
  const auto backward = close_line_gap(base, path);
  ASSERT_TRUE(forward && backward);
  EXPECT_EQ(*forward, *backward);
}

TEST(CloseLineGap, ARunThatWrapsRoundTheEndOfThePathIsOneRun) {
  const auto base = open_rectangle(100, 400, 200);
  auto path = rectangle_path(400, 200);
  // Start the ring in the middle of the gap: its first and last points are both off-line.
  std::rotate(path.begin(), path.begin() + 25, path.end());
  ASSERT_GT(path.front().x, 8);
  ASSERT_LT(path.front().x, 92);
  const auto out = close_line_gap(base, path);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->size(), base.size() + 41);  // x = 10, 12, ..., 90
}

TEST(CloseLineGap, RefusesShortInputsNoOrSeveralRunsAndFarStretchEnds) {
  const auto base = open_rectangle(100, 400, 200);
  const auto path = rectangle_path(400, 200);
  EXPECT_FALSE(close_line_gap(std::vector<Point>(base.begin(), base.begin() + 9), path))
      << "a base of 9 points";
  EXPECT_FALSE(close_line_gap(base, std::vector<Point>(path.begin(), path.begin() + 9)))
      << "a path of 9 points";
  EXPECT_FALSE(close_line_gap(base, base)) << "a path within 8 m of the base";

  // A second excursion, 20 m off the top side, makes two runs.
  auto two_runs = path;
  for (auto& p : two_runs)
    if (p.z == 200 && p.x > 150 && p.x < 250) p.z = 220;
  EXPECT_FALSE(close_line_gap(base, two_runs));

  // The bottom side's points only from 41 to 59 m: each end of the stretch lies 41 m from the
  // base's end nearest it. From 40 to 60 m it is accepted.
  EXPECT_FALSE(close_line_gap(base, rectangle_path(400, 200, 41, 59)));
  EXPECT_TRUE(close_line_gap(base, rectangle_path(400, 200, 40, 60)));
}

// A loop round a rectangle with the gap on its bottom side between x = 100 and 100 + gap:
// the line starts at (100 + gap, 0) and ends at (100, 0), running straight along +x into
// and out of the gap. `exit` is the direction of the first leg.
std::vector<Point> loop_with_gap(double gap, Point exit = {1, 0}) {
  std::vector<Point> out;
  const Point start{100 + gap, 0};
  const Point turn{start.x + 100 * exit.x, start.z + 100 * exit.z};
  const double w = turn.x + 200;
  walk(out, start, turn, 5);
  walk(out, turn, {w, 0}, 5);
  walk(out, {w, 0}, {w, 300}, 5);
  walk(out, {w, 300}, {0, 300}, 5);
  walk(out, {0, 300}, {0, 0}, 5);
  walk(out, {0, 0}, {100, 0}, 5);
  out.push_back({100, 0});
  return out;
}

TEST(FinishCenterLine, ClosesNearEndsAndBridgesOnlyStraightAlignedGaps) {
  struct Case {
    double gap;
    Point exit;
    bool closed;
    const char* why;
  };
  const double s = std::sqrt(1 - 0.9 * 0.9);
  const Case cases[] = {
      {39.9, {1, 0}, true, "ends under 40 m apart close"},
      {39.9, {0.9, s}, true, "whatever the angle"},
      {40, {1, 0}, true, "a straight 40 m gap is bridged"},
      {350, {1, 0}, true, "up to 350 m"},
      {40, {0.9, s}, false, "ends meeting at an angle (cosine 0.9) stay open"},
      {351, {1, 0}, false, "351 m stays open"},
  };
  for (const auto& c : cases) {
    const auto line = finish_center_line(loop_with_gap(c.gap, c.exit));
    EXPECT_EQ(line.closed, c.closed) << c.why;
    ASSERT_GT(line.points.size(), 10u);
    for (std::size_t i = 1; i < line.points.size(); ++i)
      ASSERT_NEAR(distance(line.points[i - 1], line.points[i]), 3, 0.5) << c.why;
    // A loop ends one step before its start: no repeated closing point.
    if (c.closed) {
      EXPECT_NEAR(distance(line.points.back(), line.points.front()), 3, 0.5) << c.why;
    }
  }
}

TEST(FinishCenterLine, TenPointsAreNeverClosed) {
  std::vector<Point> ring;
  for (int i = 0; i < 10; ++i)
    ring.push_back({50 * std::cos(i * 0.62), 50 * std::sin(i * 0.62)});  // ends 34 m apart
  EXPECT_FALSE(finish_center_line(ring).closed);
  ring.push_back({50 * std::cos(6.2), 50 * std::sin(6.2)});
  EXPECT_TRUE(finish_center_line(ring).closed);
}

std::vector<Point> circle(double circumference, int n, double turns = 1) {
  const double r = circumference / (2 * std::numbers::pi);
  std::vector<Point> out;
  for (int i = 0; i < n; ++i) {
    const double a = turns * 2 * std::numbers::pi * i / n;
    out.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return out;
}

TEST(FinishCenterLine, AClosed3000MetreLineGives1000PointsWithoutARepeatedStart) {
  const auto line = finish_center_line(circle(3000, 600));
  EXPECT_TRUE(line.closed);
  EXPECT_EQ(line.points.size(), 1000u);
  EXPECT_NEAR(distance(line.points.back(), line.points.front()), 3, 0.01);
}

TEST(FinishCenterLine, AnOpenStraightOf100MetresGives34PointsEvenlySpaced) {
  std::vector<Point> straight;
  for (int i = 0; i <= 20; ++i) straight.push_back({5.0 * i, 0});
  const auto line = finish_center_line(straight);
  EXPECT_FALSE(line.closed);
  ASSERT_EQ(line.points.size(), 34u);
  for (std::size_t i = 0; i < line.points.size(); ++i) {
    EXPECT_NEAR(line.points[i].x, i * 100.0 / 33, 1e-9);
    EXPECT_NEAR(line.points[i].z, 0, 1e-9);
  }
}

TEST(FinishCenterLine, AnOpenLineKeepsItsEndsThroughTheSmoothing) {
  std::vector<Point> bend;
  walk(bend, {0, 0}, {200, 0}, 4);
  walk(bend, {200, 0}, {200, 150}, 4);
  bend.push_back({200, 150});
  const auto line = finish_center_line(bend);
  ASSERT_FALSE(line.closed);
  EXPECT_NEAR(distance(line.points.front(), {0, 0}), 0, 1e-9);
  EXPECT_NEAR(distance(line.points.back(), {200, 150}), 0, 1e-9);
}

TEST(FinishCenterLine, ALoopOverlappingItsStartLosesTheOverlap) {
  // 600 points 5 m apart, then 5 more past the start, each within 3 m of the first point.
  auto loop = circle(3000, 600);
  const Point first = loop.front();
  for (int i = 1; i <= 5; ++i) loop.push_back({first.x - 0.5 * i, first.z + 0.1 * i});
  ASSERT_LT(distance(loop.back(), first), 3);
  EXPECT_EQ(finish_center_line(loop).points, finish_center_line(circle(3000, 600)).points);
}

TEST(FinishCenterLine, EmptyInGivesAnEmptyOpenLine) {
  const auto line = finish_center_line({});
  EXPECT_TRUE(line.points.empty());
  EXPECT_FALSE(line.closed);
}

}  // namespace
}  // namespace varnell_core::track::pack::build
