#include "track/map/track_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "json/json.h"
#include "support/line_builder.h"
#include "track/geometry/surface_grid.h"
#include "track/learning/identification.h"
#include "track/pack/pack_geometry.h"

namespace model = varnell_core::model;

namespace geo = varnell_core::track::geometry;
namespace lib = varnell_core::track::library;
namespace mp = varnell_core::track::map;
namespace pk = varnell_core::track::pack;
namespace wd = varnell_core::track::world;
namespace json = varnell_core::json;
using geo::Point;
using varnell_core::model::GameId;
using varnell_test::LineBuilder;

namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

// 400 m straights (z = shift.z driving +x, then 60 m further on driving -x) joined by two
// left hairpins of 30 m radius; points 2 m apart.
std::vector<Point> oval(Point shift = {}) {
  LineBuilder b(shift);
  b.straight(400).arc(30, 180).straight(400).arc(30, 180);
  return b.points(true);
}

geo::TrackLine line_of(std::vector<Point> points) {
  return geo::track_line_lengths(std::move(points));
}

geo::TrackRecord learned(std::string name, std::vector<Point> points) {
  auto t = varnell_core::track::learning::build_track_from_lap("t-" + name, name, std::move(points),
                                                               1000, 1, {});
  t.surfaceLaps = 3;
  return t;
}

pk::PackTrack layout_of(std::string id, const std::vector<Point>& points) {
  pk::PackTrack t;
  t.id = std::move(id);
  t.name = "Pack Place";
  t.layout = "Full Course";
  t.closed = true;
  for (const Point& p : points)
    t.center.push_back({static_cast<float>(p.x), static_cast<float>(p.z)});
  return t;
}

std::shared_ptr<const pk::LoadedPack> loaded(std::vector<pk::PackTrack> tracks) {
  pk::TrackPack p;
  p.game = "gt7";
  p.tracks = std::move(tracks);
  return std::make_shared<const pk::LoadedPack>(pk::build_pack_geometry(p));
}

lib::TrackLibrary library_of(std::vector<geo::TrackRecord> tracks,
                             std::shared_ptr<const pk::LoadedPack> pack = nullptr) {
  lib::TrackLibrary library(std::nullopt, std::move(tracks));
  library.relink_library_to_packs(std::move(pack));
  return library;
}

wd::WorldPack world_of(const std::vector<Point>& points, std::string name) {
  wd::WorldTrack t;
  t.id = "rcd:Oval";
  t.name = std::move(name);
  t.closed = true;
  for (const Point& p : points)
    t.center.push_back({static_cast<float>(p.x), static_cast<float>(p.z)});
  t.left.assign(points.size(), 5.0f);
  t.right.assign(points.size(), 5.0f);
  wd::WorldPack set;
  set.tracks.push_back(std::move(t));
  return set;
}

double hypot_of(mp::MapPoint a, mp::MapPoint b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Lateral distance of a map point from a line.
double lateral(const geo::TrackLine& line, mp::MapPoint p) {
  const auto hit = geo::project_on_track_line(line, {p.x, p.z}, -INFINITY, INFINITY);
  return hit ? hit->lateral : INFINITY;
}

// The z values of the edge points lying on the first straight (x in 20..380, z near `z`).
std::vector<float> straight_z(const std::vector<mp::MapPoint>& edge, float z) {
  std::vector<float> out;
  for (const auto& p : edge)
    if (p.x > 20 && p.x < 380 && std::abs(p.z - z) < 20) out.push_back(p.z);
  return out;
}

geo::SurfaceGrid grid_of(std::initializer_list<std::pair<Point, std::uint8_t>> cells) {
  geo::SurfaceGrid grid;
  for (const auto& [p, flags] : cells) geo::mark_surface_cell(grid, p, flags);
  return grid;
}

TEST(TrackMap, NothingMatchingGivesNone) {
  const auto path = line_of(oval());
  EXPECT_FALSE(mp::track_map_edges(library_of({}), path, nullptr, GameId::Gt7));
  // A learned track elsewhere, and a pack layout elsewhere.
  const auto away = oval({5000, 5000});
  EXPECT_FALSE(
      mp::track_map_edges(library_of({learned("Away", away)}, loaded({layout_of("gt7:a", away)})),
                          path, nullptr, GameId::Gt7));
  // Too short a path for the pack.
  auto few = oval();
  few.resize(9);
  EXPECT_FALSE(mp::track_map_edges(library_of({}, loaded({layout_of("gt7:o", oval())})),
                                   line_of(few), nullptr, GameId::Gt7));
}

TEST(TrackMap, LearnedClosedLineWithoutSurfaceHasSixMetreEdges) {
  const auto points = oval();
  const auto map = mp::track_map_edges(library_of({learned("My Oval", points)}), line_of(points),
                                       nullptr, GameId::Gt7);
  ASSERT_TRUE(map);
  EXPECT_EQ(map->quality, mp::MapQuality::Learned);
  EXPECT_TRUE(map->closed);
  EXPECT_EQ(map->name, "My Oval");
  EXPECT_EQ(map->id, std::nullopt);
  EXPECT_EQ(map->key, std::nullopt);
  EXPECT_EQ(map->markSize, 1.5f);
  EXPECT_EQ(map->surfaceLaps, 3u);
  EXPECT_TRUE(map->marks.empty());
  EXPECT_TRUE(map->walls.empty());
  EXPECT_TRUE(map->labels.empty());
  EXPECT_EQ(map->boards.size(), 6u);
  ASSERT_EQ(map->left.size(), map->right.size());
  ASSERT_GT(map->left.size(), 300u);
  const auto line = line_of(points);
  for (std::size_t i = 0; i < map->left.size(); ++i) {
    EXPECT_NEAR(hypot_of(map->left[i], map->right[i]), 12.0, 0.15);
    EXPECT_NEAR(lateral(line, map->left[i]), 6.0, 0.15);
    EXPECT_NEAR(lateral(line, map->right[i]), 6.0, 0.15);
  }
  // Left offsets are negative: the left edge lies at -normal, right of the +x straight.
  for (float z : straight_z(map->left, 0)) EXPECT_FLOAT_EQ(z, -6.0f);
  for (float z : straight_z(map->right, 0)) EXPECT_FLOAT_EQ(z, 6.0f);

  const auto value = mp::track_map_to_json(*map);
  EXPECT_EQ(value["quality"], "learned");
  EXPECT_EQ(value["markSize"], 1.5);
  EXPECT_TRUE(value["id"].is_null());
  EXPECT_TRUE(value["key"].is_null());
  EXPECT_EQ(value["left"].size(), map->left.size());
  EXPECT_EQ(value["left"][0].size(), 2u);
  EXPECT_EQ(value["boards"].size(), 6u);
  EXPECT_EQ(value["surfaceLaps"], 3);
}

TEST(TrackMap, DrivingSurfaceCellsWidenTheirSide) {
  // The first straight at z = -0.75, so cells of 1.5 m centre exactly 9 m off it.
  const auto points = oval({0, -0.75});
  auto track = learned("Surface", points);
  track.surface = geo::compact_surface_grid(grid_of({
      {{200.25, -9.75}, geo::kSurfaceTarmac},   // 9 m against the normal: left
      {{99.75, 8.25}, geo::kSurfaceKerb},       // 9 m along it: right, and a mark
      {{300.75, -14.25}, geo::kSurfaceTarmac},  // 13.5 m from every point: nothing
  }));
  const auto map = mp::track_map_edges(library_of({track}), line_of(points), nullptr, GameId::Gt7);
  ASSERT_TRUE(map);
  const auto left = straight_z(map->left, -0.75f);
  const auto right = straight_z(map->right, -0.75f);
  // The nearest point and two on each side move out to 9.75 m; the rest stay at 6 m
  // (-6.75 and 5.25 rounded half away from zero).
  EXPECT_EQ(std::count(left.begin(), left.end(), -10.5f), 5);
  EXPECT_EQ(std::count(left.begin(), left.end(), -6.8f), static_cast<long>(left.size()) - 5);
  EXPECT_EQ(std::count(right.begin(), right.end(), 9.0f), 5);
  EXPECT_EQ(std::count(right.begin(), right.end(), 5.3f), static_cast<long>(right.size()) - 5);
  // Only the kerb cell is a mark (tarmac alone is none).
  ASSERT_EQ(map->marks.size(), 1u);
  EXPECT_EQ(map->marks[0], (mp::SurfaceMark{99.8f, 8.3f, 2.0f}));
}

TEST(TrackMap, MarksWithinThirtyMetresOfTheLine) {
  const auto points = oval();
  auto track = learned("Marks", points);
  track.surface = geo::compact_surface_grid(grid_of({
      {{150.75, 29.25}, geo::kSurfaceGrass},  // 29.25 m from the first straight
      {{150.75, 30.75}, geo::kSurfaceSand},   // 29.25 m from the second one (z = 60)
      {{200.25, 29.25 + 1.5 * 0}, geo::kSurfaceDirtOrSnow | geo::kSurfaceGrass},
      {{-60.75, 30.75}, geo::kSurfaceSand},  // beyond 30 m of every point
  }));
  const auto map = mp::track_map_edges(library_of({track}), line_of(points), nullptr, GameId::Gt7);
  ASSERT_TRUE(map);
  EXPECT_EQ(map->marks, (std::vector<mp::SurfaceMark>{
                            {150.8f, 29.3f, 4.0f}, {150.8f, 30.8f, 8.0f}, {200.3f, 29.3f, 4.0f}}));
  const auto value = mp::track_map_to_json(*map);
  EXPECT_EQ(value["marks"][1], json::Value::array({150.8, 30.8, 8.0}));
}

TEST(TrackMap, LearnedEndsDecideWhetherTheLineIsClosed) {
  struct Case {
    double gap_m;  // chord between the last and the first of 11 points on a circle
    bool closed;
  };
  for (const Case& c : {Case{2.0, true}, Case{40.5, false}}) {
    SCOPED_TRACE(c.gap_m);
    constexpr double r = 60;
    const double gap_angle = 2 * std::asin(c.gap_m / (2 * r));
    std::vector<Point> points;
    for (int i = 0; i < 11; ++i) {
      const double a = (2 * std::numbers::pi - gap_angle) * i / 10.0;
      points.push_back({r * std::cos(a), r * std::sin(a)});
    }
    const auto map = mp::track_map_edges(library_of({learned("Ring", points)}), line_of(points),
                                         nullptr, GameId::Gt7);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->closed, c.closed);
    // Resampled about 3 m apart; a closed line never repeats its start.
    EXPECT_GT(map->left.size(), 100u);
  }
}

TEST(TrackMap, SurveyedLayoutTakesItsWidthsWallsAndRunoff) {
  const auto points = oval();
  auto layout = layout_of("gt7:o", points);
  const std::size_t n = layout.center.size();
  layout.left.assign(n, 7.0f);
  layout.right.assign(n, -5.0f);
  layout.left[100] = 0;  // unknown: 6 m on the left side (positive here)
  layout.wallLeft.assign(n, 0);
  for (std::size_t i = 0; i < 10; ++i) layout.wallLeft[i] = layout.wallLeft[n - 1 - i] = 12.0f;
  layout.runoffLeft.assign(n, 0);
  for (std::size_t i = 50; i < 60; ++i) layout.runoffLeft[i] = 10.0f;
  layout.labels = {{"Turn 1", 415.5f, 30.25f}};
  const auto world = world_of(points, "Oval Circuit");
  const auto map =
      mp::track_map_edges(library_of({}, loaded({layout})), line_of(points), &world, GameId::Gt7);
  ASSERT_TRUE(map);
  EXPECT_EQ(map->quality, mp::MapQuality::Surveyed);
  EXPECT_EQ(map->id, "gt7:o");
  EXPECT_EQ(map->key, "gt7:o");
  EXPECT_EQ(map->name, "Pack Place");
  EXPECT_EQ(map->layout, "Full Course");
  EXPECT_TRUE(map->closed);
  EXPECT_EQ(map->surfaceLaps, 0u);
  ASSERT_EQ(map->left.size(), n);
  EXPECT_FLOAT_EQ(map->left[50].z, 7.0f);
  EXPECT_FLOAT_EQ(map->right[50].z, -5.0f);
  EXPECT_FLOAT_EQ(map->left[100].z, 6.0f);
  // One wall across the start: the last ten points, then the first ten.
  ASSERT_EQ(map->walls.size(), 1u);
  ASSERT_EQ(map->walls[0].size(), 20u);
  // Point 0's normal leans into the closing hairpin a little.
  EXPECT_NEAR(map->walls[0][10].x, 0.0, 0.3);
  EXPECT_NEAR(map->walls[0][10].z, 12.0, 0.1);
  EXPECT_LT(map->walls[0][9].x, 0.0f);  // from the last point, before the start
  // The run-off polygon: the edge along the run, then the outer line back.
  ASSERT_EQ(map->runoff.size(), 1u);
  ASSERT_EQ(map->runoff[0].size(), 20u);
  EXPECT_EQ(map->runoff[0][0], (mp::MapPoint{100.0f, 7.0f}));
  EXPECT_EQ(map->runoff[0][19], (mp::MapPoint{100.0f, 10.0f}));
  EXPECT_EQ(map->runoff[0][10], (mp::MapPoint{118.0f, 10.0f}));
  EXPECT_EQ(map->labels, layout.labels);
  const auto value = mp::track_map_to_json(*map);
  EXPECT_EQ(value["labels"],
            json::Value::array({{{"name", "Turn 1"}, {"x", 415.5}, {"z", 30.25}}}));
  EXPECT_EQ(value["quality"], "surveyed");
}

TEST(TrackMap, LayoutWithoutEdgesIsApproximateOrFitsAWorldCircuit) {
  const auto points = oval();
  const auto pack = loaded({layout_of("gt7:o", points)});
  const auto plain =
      mp::track_map_edges(library_of({}, pack), line_of(points), nullptr, GameId::Gt7);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->quality, mp::MapQuality::Approximate);
  for (float z : straight_z(plain->left, 0)) EXPECT_FLOAT_EQ(z, -6.0f);
  EXPECT_TRUE(plain->walls.empty());

  const auto world = world_of(points, "Oval Circuit");
  const auto fitted =
      mp::track_map_edges(library_of({}, pack), line_of(points), &world, GameId::Gt7);
  ASSERT_TRUE(fitted);
  EXPECT_EQ(fitted->quality, mp::MapQuality::Reference);
  EXPECT_EQ(fitted->name, "Pack Place");  // a pack layout names the map
  EXPECT_EQ(fitted->id, "gt7:o");
  // The circuit's edges, 5 m either side.
  ASSERT_EQ(fitted->left.size(), points.size());
  const auto line = line_of(points);
  for (std::size_t i = 0; i < fitted->left.size(); i += 25)
    EXPECT_NEAR(lateral(line, fitted->left[i]), 5.0, 0.2);
}

TEST(TrackMap, WorldCircuitNamesAnUnknownLearnedTrack) {
  const auto points = oval();
  const auto world = world_of(points, "Oval Circuit");
  for (const std::string_view name : {"Unknown Track", "My Oval"}) {
    SCOPED_TRACE(name);
    auto track = learned(std::string(name), points);
    track.layout = "Short";
    const auto map = mp::track_map_edges(library_of({track}), line_of(points), &world, GameId::Gt7);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->quality, mp::MapQuality::Reference);
    EXPECT_TRUE(map->closed);
    EXPECT_EQ(map->name, name == "Unknown Track" ? "Oval Circuit" : "My Oval");
    EXPECT_EQ(map->layout, name == "Unknown Track" ? "" : "Short");
    EXPECT_EQ(map->id, std::nullopt);
  }
}

TEST(TrackMap, LinkedLayoutAndNames) {
  const auto points = oval();
  const auto pack = loaded({layout_of("gt7:a", points), layout_of("gt7:b", points)});
  // Unlinked: the library links to the first matching layout and takes its name.
  const auto unknown = mp::track_map_edges(library_of({learned("Unknown Track", points)}, pack),
                                           line_of(points), nullptr, GameId::Gt7);
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->id, "gt7:a");
  EXPECT_EQ(unknown->name, "Pack Place");
  EXPECT_EQ(unknown->layout, "Full Course");
  // Linked to the second one, and named: the link holds and the name stays.
  auto named = learned("My Oval", points);
  named.catalogId = "gt7:b";
  const auto map =
      mp::track_map_edges(library_of({named}, pack), line_of(points), nullptr, GameId::Gt7);
  ASSERT_TRUE(map);
  EXPECT_EQ(map->id, "gt7:b");
  EXPECT_EQ(map->key, "gt7:b");
  EXPECT_EQ(map->name, "My Oval");
  EXPECT_EQ(map->quality, mp::MapQuality::Approximate);
  EXPECT_EQ(map->surfaceLaps, 3u);
  // A link to a layout the pack lacks falls back to matching.
  named.catalogId = "gt7:gone";
  const auto fallback =
      mp::track_map_edges(library_of({named}, pack), line_of(points), nullptr, GameId::Gt7);
  ASSERT_TRUE(fallback);
  EXPECT_EQ(fallback->id, "gt7:a");
}

TEST(TrackMap, KeyFromTheGameTrackAndNoneForForzaHorizon) {
  const auto points = oval();
  struct Case {
    const char* game_track;
    GameId game;
    std::optional<std::string> key;
    std::size_t boards;
  };
  for (const Case& c :
       {Case{"  monza \t", GameId::Ac, "ac:monza", 6}, Case{"   ", GameId::Ac, std::nullopt, 6},
        Case{"", GameId::Acc, std::nullopt, 6}, Case{"monza", GameId::Fh, std::nullopt, 0}}) {
    SCOPED_TRACE(c.game_track);
    auto track = learned("Oval", points);
    track.gameTrack = c.game_track;
    const auto map = mp::track_map_edges(library_of({track}), line_of(points), nullptr, c.game);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->key, c.key);
    EXPECT_EQ(map->boards.size(), c.boards);
  }
  // fh with a pack layout: no key either.
  const auto map = mp::track_map_edges(library_of({}, loaded({layout_of("gt7:o", points)})),
                                       line_of(points), nullptr, GameId::Fh);
  ASSERT_TRUE(map);
  EXPECT_EQ(map->id, "gt7:o");
  EXPECT_EQ(map->key, std::nullopt);
  EXPECT_TRUE(map->boards.empty());
}

TEST(TrackMap, PackLayoutPassesItsIdToTheBoards) {
  // The built-in table's corner: the oval moved so its first hairpin starts near it.
  const auto points = oval({549.5 - 400, -635.6 - 100});
  const auto map = mp::track_map_edges(library_of({}, loaded({layout_of("gt7:d066e4", points)})),
                                       line_of(points), nullptr, GameId::Gt7);
  ASSERT_TRUE(map);
  ASSERT_FALSE(map->boards.empty());
  EXPECT_TRUE(map->boards.front().confirmed);
  EXPECT_EQ(map->boards.front().n, 250);
}

TEST(MapSupport, SplitFiniteRuns) {
  struct Case {
    std::vector<double> values;
    bool closed;
    std::vector<std::vector<std::size_t>> runs;
  };
  const std::vector<Case> cases = {
      {{1, 2, kNan, 3, 4, 5, kNan, 6}, false, {{0, 1}, {3, 4, 5}}},
      {{1, 2, kNan, 3, 4, kNan, 6, 7}, true, {{3, 4}, {6, 7, 0, 1}}},
      {{1, kNan, 3, 4, kNan, 6}, true, {{2, 3}, {5, 0}}},  // a single index joins and stays
      {{1, kNan, 3, kNan, 6}, false, {}},                  // runs of one are dropped
      {{1, 2, 3}, true, {{0, 1, 2}}},
      {{}, true, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(mp::split_finite_runs(c.values, c.closed), c.runs);
}

TEST(MapSupport, WindowExtreme) {
  const std::vector<double> v = {-7, kNan, -6, -9, kNan, kNan, kNan, -8};
  const auto open = mp::window_extreme(v, false, mp::Extreme::Smallest);
  const auto closed = mp::window_extreme(v, true, mp::Extreme::Smallest);
  EXPECT_EQ(open[0], -7);
  EXPECT_EQ(open[1], -9);
  EXPECT_EQ(open[5], -9);
  EXPECT_TRUE(std::isnan(
      mp::window_extreme(std::vector<double>{kNan, kNan, kNan}, false, mp::Extreme::Largest)[1]));
  EXPECT_EQ(open[7], -8);
  EXPECT_EQ(closed[0], -8);  // wraps to index 7
  EXPECT_EQ(closed[6], -8);
  EXPECT_EQ(mp::window_extreme(v, true, mp::Extreme::Largest)[1], -6);
}

}  // namespace
