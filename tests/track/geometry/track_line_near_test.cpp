// The projection that starts at the last answer and skips the segments it can prove farther
// gives the answer of the plain scan bit for bit: over a driven lap with the jumps a live
// session meets (the start without an anchor, the pit lane, a rejoin elsewhere, the lap wrap)
// and over random positions, windows and starting points. The plain scan as it was before
// the skipping one came is kept here as the oracle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

#include "support/non_finite.h"
#include "track/geometry/track_line.h"

namespace geo = varnell_core::track::geometry;
using geo::LineProjection;
using geo::Point;
using geo::TrackLine;

namespace {

using varnell_test::kInf;
using varnell_test::kNaN;

std::optional<LineProjection> oracle_projection(const TrackLine& line, Point p, double from,
                                                double to) {
  const std::size_t n = line.points.size();
  if (n < 2) return std::nullopt;
  const auto& cum = line.cumulative;
  std::size_t k0 = 0;
  if (!std::isnan(from)) {
    const auto below =
        static_cast<std::size_t>(std::lower_bound(cum.begin(), cum.end(), from) - cum.begin());
    k0 = below > 0 ? below - 1 : 0;
  }
  if (k0 + 1 >= n) return std::nullopt;
  if (std::isnan(to) || to < cum[k0]) return std::nullopt;
  std::size_t best_segment = 0;
  double best_sq = kInf;
  double best_lateral = kInf;
  double best_along = 0;
  for (std::size_t k = k0; k + 1 < n && (k == k0 || cum[k] <= to); ++k) {
    const Point a = line.points[k];
    const double dx = line.points[k + 1].x - a.x;
    const double dz = line.points[k + 1].z - a.z;
    const double len2 = dx * dx + dz * dz;
    double t = 0;
    if (len2 >= 1e-12) t = std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / len2, 0.0, 1.0);
    const double ex = p.x - (a.x + t * dx);
    const double ez = p.z - (a.z + t * dz);
    const double sq = ex * ex + ez * ez;
    if (!(sq < best_sq) && k != k0) continue;
    const double lateral = std::sqrt(sq);
    if (k != k0 && !(lateral < best_lateral)) continue;
    best_sq = sq;
    best_lateral = lateral;
    best_segment = k;
    best_along = cum[k] + t * std::sqrt(len2);
  }
  return LineProjection{best_segment, best_along, best_lateral};
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Counts the cases and fails with the first one that differs. The hinted projection carries
// its hint from case to case, as a live session does from frame to frame; between unrelated
// cases the hint is stale, which must cost time only.
struct Comparison {
  int cases = 0;
  geo::ProjectionHint hint;

  void check(const TrackLine& line, Point p, double from, double to, double near) {
    ++cases;
    const auto want = oracle_projection(line, p, from, to);
    const auto plain = geo::project_on_track_line(line, p, from, to);
    const auto got = geo::project_on_track_line_near(line, p, from, to, near);
    const auto hinted = geo::project_on_track_line_near(line, p, from, to, near, hint);
    for (const auto* hit : {&plain, &got, &hinted}) {
      ASSERT_EQ(hit->has_value(), want.has_value())
          << p.x << "," << p.z << " " << from << ".." << to << " near " << near;
      if (!want) continue;
      ASSERT_EQ((*hit)->segment, want->segment)
          << p.x << "," << p.z << " " << from << ".." << to << " near " << near;
      ASSERT_TRUE(same_bits((*hit)->along, want->along));
      ASSERT_TRUE(same_bits((*hit)->lateral, want->lateral));
    }
  }
};

// A 3.6 km circuit shaped like a real one: a main straight, a hairpin whose return leg runs
// 12 m beside the outward one, a chicane and sweepers, driven at 60 Hz: a point about every
// 0.8 m, as a reference lap's path has them.
std::vector<Point> circuit_outline() {
  std::vector<Point> pts;
  auto line_to = [&](Point to) {
    const Point from = pts.back();
    const double len = std::hypot(to.x - from.x, to.z - from.z);
    const int steps = std::max(1, static_cast<int>(len / 0.8));
    for (int i = 1; i <= steps; ++i)
      pts.push_back({from.x + (to.x - from.x) * i / steps, from.z + (to.z - from.z) * i / steps});
  };
  auto arc = [&](Point centre, double radius, double a0, double a1) {
    const int steps = std::max(2, static_cast<int>(std::abs(a1 - a0) * radius / 0.8));
    for (int i = 1; i <= steps; ++i) {
      const double a = a0 + (a1 - a0) * i / steps;
      pts.push_back({centre.x + radius * std::cos(a), centre.z + radius * std::sin(a)});
    }
  };
  constexpr double pi = std::numbers::pi;
  pts.push_back({0, 0});
  line_to({900, 0});                 // main straight
  arc({900, 100}, 100, -pi / 2, 0);  // turn 1
  line_to({1000, 600});              // out to the hairpin
  arc({1006, 600}, 6, pi, 0);        // hairpin: the return leg 12 m beside
  line_to({1012, 200});
  for (int i = 0; i < 4; ++i) {  // chicane
    pts.push_back({1012.0 + (i % 2 ? 14 : 0), pts.back().z - 30});
    line_to({pts.back().x, pts.back().z - 1});
  }
  arc({812, 80}, 200, 0, pi / 2);  // sweeper back over the straight
  line_to({200, 280});
  arc({200, 140}, 140, pi / 2, 3 * pi / 2);  // last corner onto the straight
  line_to({0, 0});
  return pts;
}

double lateral_wobble(int frame) { return 6 * std::sin(frame / 90.0) + 2 * std::sin(frame / 7.0); }

// The delta's own window around the last accepted distance, or the lap's first 15 %.
void check_live_window(Comparison& c, const TrackLine& line, Point p,
                       std::optional<double>& anchor) {
  const double length = line.total_length();
  const double from = anchor ? *anchor - 25 : 0;
  const double to = anchor ? *anchor + 250 : std::max(0.15 * length, 250.0);
  const double near = anchor.value_or(kNaN);
  c.check(line, p, from, to, near);
  const auto hit = geo::project_on_track_line(line, p, from, to);
  if (hit && hit->lateral <= 35) anchor = hit->along;
}

TEST(TrackLineNear, DrivenLapWithTheJumpsALiveSessionMeets) {
  const TrackLine line = geo::track_line_lengths(circuit_outline());
  ASSERT_GT(line.points.size(), 4000u);
  const double length = line.total_length();
  Comparison c;
  std::optional<double> anchor;  // the start: no anchor yet

  // Two laps driven with the car wandering across the track, the second over the lap wrap.
  for (int frame = 0; frame < 2 * static_cast<int>(length / 0.8); ++frame) {
    const double d = std::fmod(frame * 0.8, length);
    const Point on = *geo::track_line_point_at(line, d);
    const Point ahead = *geo::track_line_point_at(line, std::min(d + 1, length));
    const double hx = ahead.x - on.x, hz = ahead.z - on.z, h = std::hypot(hx, hz);
    const double off = lateral_wobble(frame);
    const Point p = h > 0 ? Point{on.x - hz / h * off, on.z + hx / h * off} : on;
    check_live_window(c, line, p, anchor);
    if (anchor && *anchor > length - 30 && d < 5) anchor.reset();  // a new lap starts over
    if (::testing::Test::HasFatalFailure()) return;
  }

  // The pit lane, 22 m beside the main straight and then 40 m (too far, the anchor stays).
  anchor = 700.0;
  for (double x = 700; x > 100; x -= 0.7) {
    check_live_window(c, line, {x, x < 400 ? -40.0 : -22.0}, anchor);
    if (::testing::Test::HasFatalFailure()) return;
  }
  // A rejoin far from the anchor: at the hairpin's return leg, between both legs, beside it.
  for (const Point p : {Point{1012, 500}, Point{1006, 450}, Point{1019, 420}, Point{600, 200}})
    for (const double a : {50.0, 1200.0, length - 10}) {
      std::optional<double> stale = a;
      check_live_window(c, line, p, stale);
    }
  // The lap wrap: the anchor at the end of the line and the car over the line again.
  for (double a = length - 40; a < length + 5; a += 3)
    for (double x = -5; x < 30; x += 2.5) {
      std::optional<double> at_end = a;
      check_live_window(c, line, {x, 1.5}, at_end);
    }
  EXPECT_GT(c.cases, 9000);
}

TEST(TrackLineNear, RandomPositionsWindowsAndStartingPoints) {
  const TrackLine line = geo::track_line_lengths(circuit_outline());
  const double length = line.total_length();
  std::mt19937_64 rng(50);
  std::uniform_real_distribution<double> x(-150, 1250), z(-120, 700), along(-100, length + 100),
      span(0, 600), unit(0, 1);
  Comparison c;
  for (int i = 0; i < 20'000; ++i) {
    const Point p{x(rng), z(rng)};
    const double from = unit(rng) < 0.1 ? -kInf : along(rng);
    const double to = unit(rng) < 0.1 ? kInf : from + span(rng);
    const double r = unit(rng);
    const double near = r < 0.1 ? kNaN : r < 0.2 ? along(rng) : from + (to - from) * unit(rng);
    c.check(line, p, from, to, near);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(TrackLineNear, EdgeLinesAndPositions) {
  Comparison c;
  // Repeated points (segments of no length), ties between equally near segments, a single
  // segment, a position off every number.
  const TrackLine repeats = geo::track_line_lengths(
      {{0, 0}, {0, 0}, {10, 0}, {10, 0}, {10, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 10}, {0, 10}});
  const TrackLine one = geo::track_line_lengths({{0, 0}, {5, 0}});
  for (const TrackLine* line : {&repeats, &one})
    for (const Point p : {Point{5, 5}, Point{10, 5}, Point{15, 5}, Point{0, 0}, Point{-3, 0},
                          Point{kNaN, 1}, Point{kInf, 0}, Point{1e200, -1e200}})
      for (const double from : {-kInf, 0.0, 9.0, 20.0, kNaN})
        for (const double to : {kInf, 5.0, 25.0, kNaN})
          for (const double near : {kNaN, 0.0, 10.0, 35.0, -kInf})
            c.check(*line, p, from, to, near);
  EXPECT_GT(c.cases, 1500);
}

}  // namespace

namespace {

// The mean distance between two lines, each sample projected from the last answer, is the
// plain scan's figure bit for bit: the circuit against a copy shifted sideways and cut short.
TEST(TrackLineNear, MeanLineDistanceAsWithThePlainScan) {
  const TrackLine line = geo::track_line_lengths(circuit_outline());
  std::vector<Point> shifted;
  for (std::size_t i = 0; i + 300 < line.points.size(); i += 3)
    shifted.push_back({line.points[i].x + 4 * std::sin(i / 40.0), line.points[i].z - 3});
  const TrackLine other = geo::track_line_lengths(std::move(shifted));
  auto directed = [](const TrackLine& from, const TrackLine& onto, std::size_t n) {
    double sum = 0;
    const std::vector<Point> samples = geo::resample_track_line(from, n);
    for (const Point p : samples) sum += oracle_projection(onto, p, -kInf, kInf)->lateral;
    return sum / static_cast<double>(samples.size());
  };
  for (const std::size_t n : {2u, 120u, 1000u}) {
    const double want = (directed(line, other, n) + directed(other, line, n)) / 2;
    const double got = geo::mean_line_distance(line, other, n);
    EXPECT_TRUE(same_bits(got, want)) << n << ": " << got << " vs " << want;
  }
}

}  // namespace

namespace {

// The same line without its bounds, as a line built by hand is: searched by skipping along the
// line as before the bounds came.
TrackLine without_bounds(TrackLine line) {
  line.segment_bounds.clear();
  line.chunk_bounds.clear();
  line.group_bounds.clear();
  return line;
}

// The search that rules out segments by their bounds gives the plain scan's answer and the
// skipping search's (the line without bounds) bit for bit, ties included: positions on every
// segment end (two segments equally near, across chunk and group edges too), just beside the
// line, far off it, and over the start/finish with the window across the wrap; lines whose last
// chunk and group are short, and lines shorter than a chunk.
TEST(TrackLineNear, BoundsRuleOutOnlyWhatTheScansWouldNotChoose) {
  std::vector<Point> outline = circuit_outline();
  outline.resize(64 * 60 + 13);  // a short last chunk and group
  std::vector<TrackLine> lines{geo::track_line_lengths(circuit_outline()),
                               geo::track_line_lengths(outline),
                               geo::track_line_lengths({{0, 0}, {3, 4}, {6, 0}, {6, 0}, {9, 4}}),
                               geo::track_line_lengths({{0, 0}, {10, 0}})};
  std::mt19937_64 rng(51);
  std::uniform_real_distribution<double> unit(0, 1);
  for (const TrackLine& line : lines) {
    ASSERT_FALSE(line.segment_bounds.empty());
    const TrackLine bare = without_bounds(line);
    const double length = line.total_length();
    Comparison c, on_bare;
    auto check = [&](Point p, double from, double to, double near) {
      c.check(line, p, from, to, near);
      on_bare.check(bare, p, from, to, near);
      const auto a = geo::project_on_track_line_near(line, p, from, to, near);
      const auto b = geo::project_on_track_line_near(bare, p, from, to, near);
      ASSERT_EQ(a.has_value(), b.has_value());
      if (!a) return;
      ASSERT_EQ(a->segment, b->segment) << p.x << "," << p.z << " near " << near;
      ASSERT_TRUE(same_bits(a->along, b->along));
      ASSERT_TRUE(same_bits(a->lateral, b->lateral));
    };
    for (std::size_t k = 0; k < line.points.size(); ++k) {
      if (k % geo::kChunkSegments > 1 && k % 29 != 3) continue;  // chunk edges and a sample
      const Point q = line.points[k];
      const double at = line.cumulative[k];
      for (const Point p : {q, Point{q.x + 0.3, q.z - 0.2}, Point{q.x + 40, q.z + 25},
                            Point{q.x - 3e4, q.z + 1e4}, Point{q.x + 1e7, q.z}}) {
        check(p, at - 25, at + 250, at);
        check(p, at - 25, at + 250, at + 1.5 * unit(rng));  // the car has moved on
        if (k % 29 == 3) check(p, -kInf, kInf, at - 60 * unit(rng));
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
    // The start/finish: the anchor at the line's end and the car over its start.
    for (double a = length - 30; a < length + 5; a += 2.5)
      for (std::size_t k = 0; k < std::min<std::size_t>(line.points.size(), 40); ++k) {
        const Point q = line.points[k];
        check({q.x, q.z + 0.5}, a - 25, a + 250, a);
        check(q, 0, std::max(0.15 * length, 250.0), kNaN);
        if (::testing::Test::HasFatalFailure()) return;
      }
  }
}

// Every point of a bound's segments lies inside its circle: a bound that missed one could rule
// out the nearest segment.
TEST(TrackLineNear, BoundsHoldEveryPointOfTheirSegments) {
  std::vector<Point> outline = circuit_outline();
  outline.resize(64 * 60 + 13);
  const TrackLine line = geo::track_line_lengths(outline);
  const std::size_t segments = line.points.size() - 1;
  struct Level {
    const std::vector<geo::LineBound>* bounds;
    std::size_t per;
  };
  for (const Level level :
       {Level{&line.segment_bounds, 1}, Level{&line.chunk_bounds, geo::kChunkSegments},
        Level{&line.group_bounds, geo::kGroupSegments}}) {
    ASSERT_EQ(level.bounds->size(), (segments + level.per - 1) / level.per);
    for (std::size_t i = 0; i < level.bounds->size(); ++i) {
      const geo::LineBound& b = (*level.bounds)[i];
      for (std::size_t k = i * level.per; k <= std::min((i + 1) * level.per, segments); ++k)
        ASSERT_LT(std::hypot(line.points[k].x - b.x, line.points[k].z - b.z), b.radius)
            << level.per << " " << i << " " << k;
    }
  }
  // A point off every number leaves its bounds ruling nothing out.
  const TrackLine odd = geo::track_line_lengths({{0, 0}, {kNaN, 1}, {2, 2}});
  for (const geo::LineBound& b : odd.segment_bounds) EXPECT_EQ(b.radius, kInf);
}

}  // namespace
