/*
 * Checks how recorded boundary samples turn into width profiles along a track's centre line.
 * Samples are read from JSON, put on the line point they belong to and reduced to one median
 * offset per point, kind and side. These profiles are then cleaned: implausible values go, gaps
 * are filled and the rest is smoothed, and the run-off and wall bands are held against the edge.
 * An offset is signed by the side of the line it lies on, and NaN marks a point whose offset is
 * unknown. Most cases use a straight line along +x, so expected values can be read off the
 * coordinates.
 */
#include "track/pack/build/edge_fitting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "json/json.h"
#include "support/non_finite.h"

namespace varnell_core::track::pack::build {
namespace {

using varnell_test::kNaN;
// Positions in the result of median_profiles: left before right within each kind. An unscoped enum
// converts to an index without a cast, and the order must match the one median_profiles fills.
enum Bin { kLeftEdge, kRightEdge, kLeftRunoff, kRightRunoff, kLeftWall, kRightWall };

// n points 3 m apart along +x from the origin: the normal is (0, 1) everywhere, so an
// offset is the z coordinate.
std::vector<Point> straight(std::size_t n) {
  std::vector<Point> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back({3.0 * i, 0});
  return out;
}

// Leaving hx and hz at 0 means the sample has no direction, so only distance decides where it
// lands.
EdgeSample sample(double x, double z, EdgeKind kind, bool left, double hx = 0, double hz = 0) {
  return {x, z, hx, hz, kind, left};
}

TEST(ReadEdgeSamples, ReadsQualifyingEntriesInFileOrderAndSkipsTheRest) {
  // Kind and side must match exactly, including case, and x and z must both be numbers. A missing
  // or non-numeric hx or hz doesn't disqualify an entry: that component just reads as 0, as with
  // "north" below.
  const auto bundle = json::parse(R"({"edges":[
      {"kind":"edge","side":"L","x":1,"z":2,"hx":0.5,"hz":-1},
      {"kind":"Edge","side":"L","x":1,"z":2},
      {"kind":"edge","side":"left","x":1,"z":2},
      {"kind":"edge","side":"R","x":1},
      {"kind":"edge","side":"R","x":1,"z":"2"},
      {"side":"R","x":1,"z":2},
      {"kind":"kerb","side":"R","x":1,"z":2},
      7, null, "edge",
      {"kind":"auto","side":"R","x":3,"z":4.5},
      {"kind":"straddle","side":"L","x":-3,"z":4,"hx":"north","hz":2},
      {"kind":"wall","side":"R","x":5,"z":6},
      {"kind":"runoff","side":"L","x":7,"z":8,"extra":true}
  ]})")
                          .value();
  const auto samples = read_edge_samples(bundle);
  ASSERT_EQ(samples.size(), 5u);
  // "auto" and "straddle" entries come out as plain edge samples.
  const EdgeSample want[] = {
      {1, 2, 0.5, -1, EdgeKind::edge, true}, {3, 4.5, 0, 0, EdgeKind::edge, false},
      {-3, 4, 0, 2, EdgeKind::edge, true},   {5, 6, 0, 0, EdgeKind::wall, false},
      {7, 8, 0, 0, EdgeKind::runoff, true},
  };
  for (std::size_t i = 0; i < samples.size(); ++i) {
    EXPECT_EQ(samples[i].x, want[i].x) << i;
    EXPECT_EQ(samples[i].z, want[i].z) << i;
    EXPECT_EQ(samples[i].hx, want[i].hx) << i;
    EXPECT_EQ(samples[i].hz, want[i].hz) << i;
    EXPECT_EQ(samples[i].kind, want[i].kind) << i;
    EXPECT_EQ(samples[i].left, want[i].left) << i;
  }
  for (const char* text : {R"({"edges":{}})", R"({})", R"([])", R"({"edges":null})"})
    EXPECT_TRUE(read_edge_samples(json::parse(text).value()).empty()) << text;
}

TEST(EdgeMedians, TakeTheUpperMiddleOffsetPerPointAndBin) {
  const auto points = straight(20);
  // With points 3 m apart, x = 30 is point 10, so each sample lands there.
  const std::vector<EdgeSample> samples = {
      sample(30, -6, EdgeKind::edge, true),    sample(30, -8, EdgeKind::edge, true),
      sample(30, 5, EdgeKind::edge, false),    sample(30, 9, EdgeKind::edge, false),
      sample(30, 7, EdgeKind::edge, false),    sample(30, -12, EdgeKind::runoff, true),
      sample(30, 11, EdgeKind::runoff, false), sample(30, -13, EdgeKind::wall, true),
      sample(30, 14, EdgeKind::wall, false),
  };
  const auto b = detail::median_profiles(points, false, samples);
  EXPECT_EQ(b[kLeftEdge][10], -6);  // sorted -8, -6: index 1
  EXPECT_EQ(b[kRightEdge][10], 7);  // sorted 5, 7, 9
  EXPECT_EQ(b[kLeftRunoff][10], -12);
  EXPECT_EQ(b[kRightRunoff][10], 11);
  EXPECT_EQ(b[kLeftWall][10], -13);
  EXPECT_EQ(b[kRightWall][10], 14);
  // Point 9 is only 3 m further along, but a sample counts for its nearest point alone.
  EXPECT_TRUE(std::isnan(b[kLeftEdge][9]));
}

TEST(EdgeMedians, SearchReachesExactly60Metres) {
  const auto points = straight(40);
  // Point 10 is straight across from the sample. Its neighbours are about 60.07 m away even at z =
  // 60, so at 60.01 no point is within reach. The positive offset still goes into the left bin,
  // because the sample's flag picks the bin, not the sign.
  for (double z : {60.0, 60.01}) {
    const auto b = detail::median_profiles(points, false, {{sample(30, z, EdgeKind::edge, true)}});
    EXPECT_EQ(std::isfinite(b[kLeftEdge][10]), z == 60.0) << z;
  }
}

TEST(EdgeMedians, DirectionMustAgreeWithTheLineWhereTheSampleHasOne) {
  // A hairpin: out along +x at z = 0, back along -x at z = 20.
  std::vector<Point> points = straight(30);
  for (int i = 29; i >= 0; --i) points.push_back({3.0 * i, 20});
  const std::size_t n = points.size();

  struct Case {
    double hx, hz;
    std::size_t point;  // where the sample lands
    const char* why;
  };
  // The sample at (15, 5) is 5 m from point 5 and 15 m from point 54 on the return leg. The turn,
  // where the line does head along +z, is over 70 m away and out of reach, so the last case finds
  // no point; n matches no index.
  const Case cases[] = {
      {0, 0, 5, "no direction: the nearest point"},
      {0.05, 0.05, 5, "a direction of length under 0.1 counts as none"},
      {1, 0, 5, "along the outward leg"},
      {-1, 0, n - 1 - 5, "opposite the outward leg: the parallel leg driven the other way"},
      {0, 1, n, "across both legs (cosine 0): nowhere"},
  };
  for (const auto& c : cases) {
    const auto b =
        detail::median_profiles(points, false, {{sample(15, 5, EdgeKind::edge, true, c.hx, c.hz)}});
    for (std::size_t i = 0; i < n; ++i)
      EXPECT_EQ(std::isfinite(b[kLeftEdge][i]), i == c.point) << c.why << " at " << i;
  }
}

TEST(EdgeMedians, ATieGoesToThePointMetFirstInCellOrder) {
  // Point 0 lies in cell (0, 0), point 1 in cell (-1, 0): the sample is as far from both.
  const std::vector<Point> points = {{10, 0}, {-10, 0}};
  const auto b = detail::median_profiles(points, false, {{sample(0, 5, EdgeKind::edge, true)}});
  // The later point wins, so index order doesn't settle a tie.
  EXPECT_TRUE(std::isnan(b[kLeftEdge][0]));
  EXPECT_TRUE(std::isfinite(b[kLeftEdge][1]));
}

// Right-edge samples at +5 at every point, plus the given samples.
std::vector<EdgeSample> with_right_edge(std::size_t n, std::vector<EdgeSample> more) {
  // The x values match those of straight(n), so sample i lands on point i.
  for (std::size_t i = 0; i < n; ++i) more.push_back(sample(3.0 * i, 5, EdgeKind::edge, false));
  return more;
}

TEST(FitTrackEdges, CoverageCountsPointsWithBothEdgesAfterTheFillFromBands) {
  const auto points = straight(100);
  std::vector<EdgeSample> left;
  for (std::size_t i = 0; i < 50; ++i) left.push_back(sample(3.0 * i, -6, EdgeKind::edge, true));
  // Five wall points are just enough for point 52 to average wall values only, since the smoothing
  // reaches two points each way.
  for (std::size_t i = 50; i < 55; ++i) left.push_back(sample(3.0 * i, -9, EdgeKind::wall, true));
  for (std::size_t i = 55; i < 60; ++i)
    left.push_back(sample(3.0 * i, -10, EdgeKind::runoff, true));
  // 50 edge, 5 wall and 5 run-off points give 60 of 100. Counting after the open end had been
  // extended would give 1 instead.
  const auto fit = fit_track_edges(points, false, with_right_edge(100, left));
  EXPECT_DOUBLE_EQ(fit.coverage, 0.6);
  EXPECT_EQ(fit.left.size(), 100u);
  // The wall stood in for the left edge at points 50..54 (-9 before the smoothing).
  EXPECT_NEAR(fit.left[52], -9, 1e-9);
  // An empty line has no points to divide by and reports 0.
  EXPECT_EQ(fit_track_edges({}, true, {}).coverage, 0);
}

TEST(FitTrackEdges, TheLeftSignFollowsTheMajorityOfLeftValues) {
  const auto points = straight(10);
  struct Case {
    int negative;  // of 10 left values, the rest positive
    double sign;   // of the cleaned left edge
  };
  // A tie of 5 to 5 goes to the negative side. Minority values lie 6 m on the wrong side, so they
  // are dropped and refilled from the others, which leaves one sign throughout.
  for (const Case c : {Case{5, -1}, Case{4, +1}, Case{6, -1}, Case{0, +1}}) {
    std::vector<EdgeSample> left;
    for (int i = 0; i < 10; ++i)
      left.push_back(sample(3.0 * i, i < c.negative ? -6 : 6, EdgeKind::edge, true));
    const auto fit = fit_track_edges(points, false, left);
    for (double v : fit.left) ASSERT_EQ(std::copysign(1.0, v), c.sign) << c.negative;
  }
}

TEST(CleanWidthProfile, KeepsValuesOnTheirSideAtLeastHalfAMetreOut) {
  // With sign -1, values slightly across the line, such as 1.0 and 1.5, are pulled back to -0.5,
  // while 2.0 is too far over and is dropped. On the proper side -40 is kept and -45 is dropped.
  struct Case {
    double in;
    double out;  // NaN: dropped
  };
  // Sign -1: the boundary lies on the negative side.
  const Case cases[] = {{1.0, -0.5}, {2.0, kNaN},  {-0.3, -0.5},
                        {-45, kNaN}, {-40, -40},   {-6.2, -6.2},
                        {1.5, -0.5}, {kNaN, kNaN}, {std::numeric_limits<double>::infinity(), kNaN}};
  for (const auto& c : cases) {
    // One known value among unknowns: it spreads over the whole open edge line unchanged.
    const std::vector<double> values = {kNaN, c.in, kNaN, kNaN, kNaN};
    const auto out = clean_width_profile(values, false, -1, WidthMode::edge);
    ASSERT_EQ(out.size(), 5u);
    // Once the single value is dropped there is nothing to spread, so the whole line stays
    // unknown.
    for (double v : out) {
      if (std::isnan(c.out))
        EXPECT_TRUE(std::isnan(v)) << c.in;
      else
        EXPECT_NEAR(v, c.out, 1e-12) << c.in;
    }
  }
  EXPECT_TRUE(clean_width_profile({}, true, 1, WidthMode::edge).empty());
}

TEST(CleanWidthProfile, EdgeGapsAreFilledLinearlyAndOpenEndsExtended) {
  std::vector<double> values(120, kNaN);
  values[5] = 2;
  // The known values are 101 steps and 10.1 m apart, so the fill rises 0.1 m per point: point 55
  // gets 7.
  values[106] = 12.1;  // 100 unknown points between
  const auto out = clean_width_profile(values, false, 1, WidthMode::edge);
  // Away from the two kinks the smoothing keeps the constant ends and the linear fill.
  for (std::size_t i = 0; i <= 3; ++i) EXPECT_NEAR(out[i], 2, 1e-9) << i;
  // A five-point average at 7 covers 5 to 9, all on the slope; at 6 it would take in point 4 on
  // the flat end.
  for (std::size_t i = 7; i <= 104; ++i) EXPECT_NEAR(out[i], 2 + (i - 5) * 0.1, 1e-9) << i;
  for (std::size_t i = 108; i < 120; ++i) EXPECT_NEAR(out[i], 12.1, 1e-9) << i;

  // On a closed line the gap wraps round the end; a single known value fills the ring.
  std::vector<double> ring(30, kNaN);
  ring[4] = -3;
  for (double v : clean_width_profile(ring, true, -1, WidthMode::edge)) EXPECT_DOUBLE_EQ(v, -3);
}

TEST(CleanWidthProfile, BandGapsOfUpToFourUnknownPointsAreFilled) {
  std::vector<double> values(14, kNaN);
  // g is the index distance between known points, one more than the unknown points between them.
  values[0] = values[5] = values[11] = 3;  // g = 5, then g = 6
  const auto out = clean_width_profile(values, false, 1, WidthMode::band);
  for (std::size_t i = 0; i <= 5; ++i) EXPECT_DOUBLE_EQ(out[i], 3) << i;
  // Points 6 and 7 are within smoothing reach of point 5, yet smoothing never gives an unknown
  // point a value.
  for (std::size_t i = 6; i <= 10; ++i) EXPECT_TRUE(std::isnan(out[i])) << i;
  EXPECT_DOUBLE_EQ(out[11], 3);
  EXPECT_TRUE(std::isnan(out[12]) && std::isnan(out[13])) << "no extension in band mode";

  // Closed: the wrapping gap from 11 round to 0 is g = 3 and is filled.
  const auto ring = clean_width_profile(values, true, 1, WidthMode::band);
  EXPECT_DOUBLE_EQ(ring[12], 3);
  EXPECT_DOUBLE_EQ(ring[13], 3);
}

TEST(CleanWidthProfile, SmoothingAveragesTheKnownNeighbours) {
  // The average divides by the known values only. An open line doesn't wrap: if it did, point 0
  // would also take in the 2 at the end and give 2.5 instead of 8/3.
  const std::vector<double> values = {1, 1, 6, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, 2};
  const auto out = clean_width_profile(values, false, 1, WidthMode::band);
  EXPECT_DOUBLE_EQ(out[0], 8.0 / 3);  // 1, 1, 6
  EXPECT_DOUBLE_EQ(out[2], 8.0 / 3);
  EXPECT_TRUE(std::isnan(out[5]));
  EXPECT_DOUBLE_EQ(out[9], 2);
}

TEST(FitOuterBand, KeepsRunoffBeyondTheMarginAndPutsNearWallsOnTheEdge) {
  struct Case {
    double band;  // left side, sign -1: the edge at -6
    // Least distance the band must lie beyond the edge. A negative margin tolerates a band that
    // far inside, and what is tolerated is then moved out to the edge.
    double margin;
    double out;
    const char* why;
  };
  const Case cases[] = {
      {-6.4, 0.5, kNaN, "run-off 0.4 m beyond the edge is dropped"},
      {-6.6, 0.5, -6.6, "run-off 0.6 m beyond is kept"},
      {-5.5, -0.8, -6, "a wall 0.5 m inside the edge is put on the edge"},
      {-5.0, -0.8, kNaN, "a wall 1.0 m inside is dropped"},
      {-7.0, -0.8, -7, "a wall beyond the edge stays"},
  };
  const std::vector<double> edge(8, -6);
  for (const auto& c : cases) {
    const std::vector<double> band(8, c.band);
    const auto out = fit_outer_band(band, edge, false, -1, c.margin);
    ASSERT_EQ(out.size(), 8u);
    for (double v : out) {
      if (std::isnan(c.out))
        EXPECT_TRUE(std::isnan(v)) << c.why;
      else
        EXPECT_NEAR(v, c.out, 1e-12) << c.why;
    }
  }
  // Without an edge value there is nothing to measure the band against, so point 3 becomes unknown
  // and is not refilled, though both neighbours are known.
  std::vector<double> unknown_edge(8, -6);
  unknown_edge[3] = kNaN;
  const auto out = fit_outer_band(std::vector<double>(8, -9), unknown_edge, false, -1, 0.5);
  EXPECT_TRUE(std::isnan(out[3]));
  // With 8 band values and 5 edge values, the result has the shorter length.
  EXPECT_EQ(
      fit_outer_band(std::vector<double>(8, -9), std::vector<double>(5, -6), false, -1, 0.5).size(),
      5u);
}

}  // namespace
}  // namespace varnell_core::track::pack::build
