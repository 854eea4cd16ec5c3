#include "track/world/world_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "support/paths.h"
#include "track/world/world_circuits.h"
#include "track/world/world_store.h"

namespace varnell_core::track::world {
namespace {

using geometry::TrackLine;

// An asymmetric closed loop of about 3.3 km (no mirror or rotation maps it onto itself),
// finely sampled, first point not repeated.
std::vector<Point> loop_shape(int samples = 3300) {
  std::vector<Point> out;
  for (int i = 0; i < samples; ++i) {
    const double t = 2 * std::numbers::pi * i / samples;
    const double r =
        500 + 140 * std::sin(2 * t + 0.5) + 60 * std::sin(3 * t) + 25 * std::cos(5 * t + 1);
    out.push_back({r * std::cos(t), r * std::sin(t)});
  }
  return out;
}

// The loop as a circuit with centre points about 5 m apart and constant widths.
WorldTrack loop_circuit(std::string id = "rcd:Loop", float left = 6, float right = 5) {
  WorldTrack t;
  t.id = std::move(id);
  t.name = "Loop";
  t.closed = true;
  for (const auto& p : geometry::resample_line_by_spacing(loop_shape(), 5.0, true))
    t.center.push_back({static_cast<float>(p.x), static_cast<float>(p.z)});
  t.left.assign(t.center.size(), left);
  t.right.assign(t.center.size(), right);
  return t;
}

struct Placement {
  double angle = 0.7;
  Point shift{1234, -567};
  bool mirror = false;
  bool reverse = false;
  std::size_t start = 0;  // index of the fine shape where the lap starts
  double wiggle = 0;      // lateral sine amplitude (m), wavelength 25 m
  double scale = 1;
};

// A driven lap of the loop in a game plane, sampled every metre or so.
std::vector<Point> driven_lap(const Placement& p) {
  auto shape = loop_shape();
  std::rotate(shape.begin(), shape.begin() + static_cast<std::ptrdiff_t>(p.start), shape.end());
  if (p.reverse) std::reverse(shape.begin() + 1, shape.end());
  const TrackLine line = geometry::track_line_lengths(shape);
  std::vector<Point> out;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const Point prev = shape[(i + shape.size() - 1) % shape.size()];
    const Point next = shape[(i + 1) % shape.size()];
    const double dx = next.x - prev.x, dz = next.z - prev.z, len = std::hypot(dx, dz);
    const double off = p.wiggle * std::sin(2 * std::numbers::pi * line.cumulative[i] / 25.0);
    double x = (shape[i].x - dz / len * off) * p.scale;
    const double z = (shape[i].z + dx / len * off) * p.scale;
    if (p.mirror) x = -x;
    const double c = std::cos(p.angle), s = std::sin(p.angle);
    out.push_back({x * c - z * s + p.shift.x, x * s + z * c + p.shift.z});
  }
  out.push_back(out.front());  // a lap ends where it began
  return out;
}

double length_of(const std::vector<Point>& path) {
  return geometry::track_line_lengths(path).total_length();
}

double circuit_length(const WorldTrack& t) {
  std::vector<Point> points;
  for (const auto& c : t.center) points.push_back({c.x, c.y});
  return geometry::track_line_lengths(points).total_length();
}

// The wiggle amplitude that makes the lap `ratio` times the circuit's length.
double wiggle_for(double ratio, const WorldTrack& circuit) {
  double lo = 0, hi = 10;
  for (int i = 0; i < 40; ++i) {
    const double mid = (lo + hi) / 2;
    Placement p;
    p.wiggle = mid;
    (length_of(driven_lap(p)) / circuit_length(circuit) < ratio ? lo : hi) = mid;
  }
  return (lo + hi) / 2;
}

TEST(AlignWorldTrack, FitsLapsPlacedAnyWayRound) {
  const WorldTrack circuit = loop_circuit();
  struct Case {
    const char* what;
    Placement placement;
  };
  Placement reversed, mirrored, started, all;
  reversed.reverse = true;
  mirrored.mirror = true;
  started.start = 1234;
  all = {-2.5, {-40, 9000}, true, true, 2900};
  for (const auto& c : {Case{"plain", {}}, Case{"reversed", reversed}, Case{"mirrored", mirrored},
                        Case{"started elsewhere", started}, Case{"all at once", all}}) {
    const auto lap = driven_lap(c.placement);
    const auto fit = align_world_track(circuit, lap);
    ASSERT_TRUE(fit) << c.what;
    EXPECT_EQ(fit->mirrored, c.placement.mirror) << c.what;
    // Pairs of evenly spaced samples place the circuit to within a few metres.
    EXPECT_LT(fit->mean_distance, 3.0) << c.what;
    EXPECT_NEAR(std::hypot(fit->cos, fit->sin), 1.0, 1e-9) << c.what;
    // The circuit's first point lands on the lap.
    const Point placed = fit->apply(circuit.center[0].x, circuit.center[0].y);
    const auto hit = geometry::project_on_track_line(geometry::track_line_lengths(lap), placed,
                                                     -INFINITY, INFINITY);
    ASSERT_TRUE(hit);
    EXPECT_LT(hit->lateral, 5.0) << c.what;
  }
}

TEST(AlignWorldTrack, LengthMayDifferByAtMost8Percent) {
  const WorldTrack circuit = loop_circuit();
  Placement longer7, longer9, shorter9;
  longer7.wiggle = wiggle_for(1.07, circuit);
  longer9.wiggle = wiggle_for(1.09, circuit);
  shorter9.scale = 0.91;
  EXPECT_NEAR(length_of(driven_lap(longer7)) / circuit_length(circuit), 1.07, 0.002);
  EXPECT_NEAR(length_of(driven_lap(longer9)) / circuit_length(circuit), 1.09, 0.002);
  EXPECT_TRUE(align_world_track(circuit, driven_lap(longer7)));
  EXPECT_FALSE(align_world_track(circuit, driven_lap(longer9)));
  EXPECT_FALSE(align_world_track(circuit, driven_lap(shorter9)));
  // Part of a lap is too short, and so is a path of one point.
  auto half = driven_lap({});
  half.resize(half.size() / 2);
  EXPECT_FALSE(align_world_track(circuit, half));
  EXPECT_FALSE(align_world_track(circuit, {{1, 2}}));
}

TEST(AlignWorldTrack, OpenOrEmptyCircuitsNeverFit) {
  WorldTrack open = loop_circuit();
  open.closed = false;
  EXPECT_FALSE(align_world_track(open, driven_lap({})));
  WorldTrack dot = loop_circuit();
  dot.center.resize(1);
  EXPECT_FALSE(align_world_track(dot, {{0, 0}}));
}

TEST(AlignWorldTrack, A95thPercentileOf10MetresRejectsEvenWithASmallMean) {
  const WorldTrack circuit = loop_circuit();
  // The lap leaves the line sideways by `bump` metres over `percent` % of its length.
  const auto bumped = [&](double bump, std::size_t percent) {
    auto lap = driven_lap({0, {0, 0}});
    const std::size_t from = lap.size() / 3, to = from + lap.size() * percent / 100;
    for (std::size_t i = from; i < to; ++i) {
      const double r = std::hypot(lap[i].x, lap[i].z);
      lap[i] = {lap[i].x * (r + bump) / r, lap[i].z * (r + bump) / r};
    }
    return lap;
  };
  const auto near = align_world_track(circuit, bumped(7, 9));
  ASSERT_TRUE(near);
  EXPECT_LT(near->mean_distance, 2.5);
  const auto far = bumped(25, 6);
  // Measured against the circuit where it lies, the mean is far below 5 m; only the
  // 95th percentile (beyond 20 m) rejects it.
  std::vector<Point> center;
  for (const auto& c : circuit.center) center.push_back({c.x, c.y});
  const auto line = geometry::track_line_lengths(center);
  double sum = 0;
  const auto samples = geometry::resample_track_line(geometry::track_line_lengths(far), 300);
  for (const auto& s : samples)
    sum += geometry::project_on_track_line(line, s, -INFINITY, INFINITY)->lateral;
  EXPECT_LT(sum / 300, 2.0);
  EXPECT_FALSE(align_world_track(circuit, far));
}

TEST(WorldTrackMap, PicksTheSmallestMeanAndPlacesTheEdges) {
  WorldTrack rough = loop_circuit("rcd:Rough");
  for (std::size_t i = 0; i < rough.center.size(); i += 2) rough.center[i].x += 1;
  WorldTrack open = loop_circuit("rcd:Open");
  open.closed = false;
  WorldPack set;
  set.tracks = {open, rough, loop_circuit("rcd:Good", 6, 5), loop_circuit("rcd:Twin")};
  set.tracks[2].left.resize(100);  // edges only where widths exist
  Placement placement;
  placement.mirror = true;
  const auto map = world_track_map(set, driven_lap(placement));
  ASSERT_TRUE(map);
  ASSERT_EQ(map->track, &set.tracks[2]);  // the equal twin comes later
  const auto& circuit = set.tracks[2];
  ASSERT_EQ(map->center.size(), circuit.center.size());
  ASSERT_EQ(map->left.size(), 100u);
  ASSERT_EQ(map->right.size(), circuit.center.size());
  for (std::size_t i = 0; i < 100; ++i) {
    EXPECT_NEAR(std::hypot(map->left[i].x - map->center[i].x, map->left[i].z - map->center[i].z),
                6.0, 1e-3);
    EXPECT_NEAR(std::hypot(map->right[i].x - map->center[i].x, map->right[i].z - map->center[i].z),
                5.0, 1e-3);
    EXPECT_NEAR(std::hypot(map->left[i].x - map->right[i].x, map->left[i].z - map->right[i].z),
                11.0, 1e-2);
  }
  // The loop runs anticlockwise in its own frame, so its left edge lies inside.
  const auto fit = align_world_track(circuit, driven_lap(placement));
  const Point origin = fit->apply(0, 0);
  const auto from_origin = [&](Point p) { return std::hypot(p.x - origin.x, p.z - origin.z); };
  EXPECT_LT(from_origin(map->left[0]), from_origin(map->right[0]));

  EXPECT_FALSE(world_track_map(WorldPack{}, driven_lap({})));
  WorldPack only_open;
  only_open.tracks = {open};
  EXPECT_FALSE(world_track_map(only_open, driven_lap({})));
}

TEST(WorldTrackMap, ANoisyLapOfMonzaFindsMonzaAmongTheRealCircuits) {
  varnell_test::TempDir dir;
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& key : circuit_keys())
    files.emplace_back(
        std::string(key.key),
        varnell_test::read_file(varnell_test::source_dir() / "data/racetrack-database/tracks" /
                                (std::string(key.key) + ".csv")));
  ASSERT_TRUE(refresh_world_tracks(dir.path(), files, "2026-11-01"));
  const auto set = load_world_pack(dir.path());
  ASSERT_TRUE(set);

  // Monza as driven in a game: rotated, moved, mirrored, started mid-lap, positions every
  // 2 m along the CSV's centre line, off it by a slowly varying line of up to 2.1 m and by
  // 0.25 m of noise.
  const auto monza =
      parse_world_circuit("Monza", "",
                          varnell_test::read_file(varnell_test::source_dir() /
                                                  "data/racetrack-database/tracks/Monza.csv"));
  ASSERT_TRUE(monza);
  std::vector<Point> center;
  for (const auto& c : monza->center) center.push_back({c.x, c.y});
  std::rotate(center.begin(), center.begin() + 700, center.end());
  center.push_back(center.front());
  const auto samples = geometry::resample_line_by_spacing(center, 2.0, false);
  std::mt19937 rng(7);
  std::normal_distribution<double> noise(0, 0.25);
  std::vector<Point> lap;
  const double c = std::cos(2.0), s = std::sin(2.0);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const Point p = samples[i];
    const double along = 2.0 * static_cast<double>(i);
    const double x = -(p.x + 1.5 * std::sin(along / 60) + noise(rng));
    const double z = p.z + 1.5 * std::cos(along / 85) + noise(rng);
    lap.push_back({x * c - z * s - 3000, x * s + z * c + 250});
  }
  const auto map = world_track_map(*set, lap);
  ASSERT_TRUE(map);
  EXPECT_EQ(map->track->id, "rcd:Monza");
  const auto fit = align_world_track(*map->track, lap);
  ASSERT_TRUE(fit);
  EXPECT_TRUE(fit->mirrored);
  EXPECT_LT(fit->mean_distance, kFitMeanLimitM);
}

}  // namespace
}  // namespace varnell_core::track::world
