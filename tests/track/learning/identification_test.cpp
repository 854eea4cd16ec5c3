/*
 * Checks how a driven position or a whole lap is tied to a known track, and how a lap becomes a
 * new record. The hit counts live in the candidates passed to identify_track_by_position, so the
 * order and number of calls decide its result. Lap tests use straight parallel lines, where the
 * expected distance can be read off z. The rest covers game hints and the surface cells marked
 * under the wheels.
 */
#include "track/learning/identification.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "circuit.h"

namespace model = varnell_core::model;

namespace learning = varnell_core::track::learning;
namespace geo = varnell_core::track::geometry;
using geo::Point;

namespace {

// A straight track along x at height z, `length` m long, in 10 m steps.
geo::TrackRecord straight_track(std::string id, double z, double length = 1000,
                                std::string game_track = "") {
  std::vector<Point> pts;
  for (double x = 0; x <= length + 1e-9; x += 10) pts.push_back({x, z});
  auto t =
      learning::build_track_from_lap(std::move(id), "Unknown Track", std::move(pts), 100, 1, {});
  t.gameTrack = std::move(game_track);
  return t;
}

geo::TrackLine straight_lap(double length, double z = 0) {
  std::vector<Point> pts;
  // The loop stops short of the end and the exact end is added after it, so a length of 1041 gives
  // points up to 1040 and then 1041, without a doubled last point.
  for (double x = 0; x < length; x += 10) pts.push_back({x, z});
  pts.push_back({length, z});
  return geo::track_line_lengths(std::move(pts));
}

// Repeats one position and returns the answer of the last call only. The counts stay in c, so a
// following call continues from them.
std::optional<std::string> call_times(std::vector<learning::TrackCandidate>& c, int times, Point p,
                                      std::optional<std::string_view> hint = std::nullopt) {
  std::optional<std::string> out;
  for (int i = 0; i < times; ++i) out = learning::identify_track_by_position(c, p, hint);
  return out;
}

TEST(IdentifyByPosition, IdentifiedOnThe240thConsecutiveHit) {
  auto c = learning::track_candidates({straight_track("a", 0)});
  const Point near{500, 11.9};
  EXPECT_FALSE(call_times(c, 239, near));
  EXPECT_EQ(learning::identify_track_by_position(c, near, {}), "a");
}

TEST(IdentifyByPosition, MissAtCall239RestartsTheCount) {
  auto c = learning::track_candidates({straight_track("a", 0)});
  EXPECT_FALSE(call_times(c, 238, {500, 5}));
  EXPECT_FALSE(learning::identify_track_by_position(c, {500, 12.0}, {}));  // 12 m is a miss
  EXPECT_EQ(c[0].hits, 0u);
  EXPECT_FALSE(call_times(c, 239, {500, 5}));
  EXPECT_EQ(learning::identify_track_by_position(c, {500, 5}, {}), "a");
}

TEST(IdentifyByPosition, HintExcludesOtherGameTracks) {
  auto c = learning::track_candidates({straight_track("other", 0, 1000, "game:other"),
                                       straight_track("same", 0, 1000, "game:same"),
                                       straight_track("none", 0, 1000, "")});
  call_times(c, 100, {500, 1}, "game:same");
  EXPECT_EQ(c[0].hits, 0u);
  EXPECT_EQ(c[1].hits, 100u);
  EXPECT_EQ(c[2].hits, 100u);
  call_times(c, 10, {500, 1});  // without a hint every candidate counts
  EXPECT_EQ(c[0].hits, 10u);
}

// Both lines are 0.5 m away, so both counts reach 239. On the next call the first candidate
// reaches 240 and is returned before the second is counted.
TEST(IdentifyByPosition, EarlierCandidateWinsAndLaterKeepsItsCount) {
  auto c = learning::track_candidates({straight_track("first", 0), straight_track("second", 1)});
  EXPECT_FALSE(call_times(c, 239, {500, 0.5}));
  EXPECT_EQ(learning::identify_track_by_position(c, {500, 0.5}, {}), "first");
  EXPECT_EQ(c[1].hits, 239u);
}

// A single point has no segment to measure against, so even a position exactly on it is no hit.
TEST(IdentifyByPosition, LineOfOnePointNeverHits) {
  auto t = straight_track("a", 0);
  t.points.resize(1);
  auto c = learning::track_candidates({t});
  EXPECT_FALSE(call_times(c, 300, {0, 0}));
  EXPECT_EQ(c[0].hits, 0u);
}

// The tolerance is taken from the track's length: 4 % of 1000 m is 40 m, both ends included. Taken
// from the lap it would be 41.64 m for 1041 m and let that lap pass.
TEST(LapMatch, LengthToleranceIsFourPercent) {
  const auto track = straight_track("a", 0, 1000);
  EXPECT_TRUE(learning::lap_matches_track(track, straight_lap(1040)));
  EXPECT_TRUE(learning::lap_matches_track(track, straight_lap(960)));
  EXPECT_FALSE(learning::lap_matches_track(track, straight_lap(1041)));
  EXPECT_FALSE(learning::lap_matches_track(track, straight_lap(959)));
  EXPECT_FALSE(learning::lap_matches_track(track, geo::track_line_lengths({})));
  EXPECT_FALSE(learning::lap_matches_track(track, straight_lap(1000, 12)));  // 12 m away
  EXPECT_TRUE(learning::lap_matches_track(track, straight_lap(1000, 11.9)));
}

TEST(LapMatch, NearestMatchingTrackWinsTiesToEarlier) {
  const auto lap = straight_lap(1000);
  const std::vector<geo::TrackRecord> tracks = {straight_track("three", 3),
                                                straight_track("two", 2)};
  EXPECT_EQ(learning::find_matching_track(tracks, lap, {}), 1u);
  const std::vector<geo::TrackRecord> equal = {straight_track("up", 2), straight_track("down", -2)};
  EXPECT_EQ(learning::find_matching_track(equal, lap, {}), 0u);
  EXPECT_FALSE(learning::find_matching_track({straight_track("far", 40)}, lap, {}));
  // A hint passes over tracks of another game track.
  const std::vector<geo::TrackRecord> hinted = {straight_track("two", 2, 1000, "x"),
                                                straight_track("three", 3, 1000, "y")};
  // The nearer track at 2 m belongs to x, so the one at 3 m wins; the returned index still counts
  // the skipped entry.
  EXPECT_EQ(learning::find_matching_track(hinted, lap, "y"), 1u);
  EXPECT_NEAR(learning::track_line_distance(lap, tracks[0]), 3, 1e-9);
}

TEST(BuildTrack, FreshRecordFromLap) {
  const auto t = learning::build_track_from_lap("id-1", "Unknown Track",
                                                {{-5, 2}, {10, 2}, {10, 22}, {-1, 30}}, 1234,
                                                1'700'000'000'000, {0.5});
  EXPECT_EQ(t.schemaVersion, 1u);
  EXPECT_EQ(t.layout, "");
  EXPECT_EQ(t.source, "telemetry");
  EXPECT_FALSE(t.catalogId);
  EXPECT_EQ(t.surface, "");
  EXPECT_EQ(t.surfaceLaps, 0u);
  EXPECT_EQ(t.gameTrack, "");
  EXPECT_EQ(t.sampleCount, 1234u);
  EXPECT_EQ(t.created, 1'700'000'000'000);
  EXPECT_EQ(t.sectors, std::vector<double>{0.5});
  // The length is that of the open line, 15 + 20 + about 13.6 m, without the way back from the
  // last point to the first.
  EXPECT_DOUBLE_EQ(t.lengthM, 15 + 20 + std::hypot(11, 8));
  // After the length come the extent in x, from -5 to 10, the extent in z, from 2 to 30, and the
  // first point.
  EXPECT_EQ(t.fingerprint, (geo::Fingerprint{t.lengthM, 15, 28, {-5, 2}}));
}

// The result tells whether the hint was taken. A record that already has a gameTrack keeps it and
// its name; otherwise gameTrack is filled, and the name changes only while it is still Unknown
// Track.
TEST(TrackHint, AppliedOnlyToTracksWithoutGameTrack) {
  geo::TrackRecord unknown;
  unknown.name = "Unknown Track";
  const model::TrackHint hint{"gt7:355", "  Circuit de Sainte-Croix \t"};

  auto t = unknown;
  EXPECT_TRUE(learning::apply_track_hint(t, hint));
  EXPECT_EQ(t.name, "Circuit de Sainte-Croix");
  EXPECT_EQ(t.gameTrack, "gt7:355");

  t = unknown;
  learning::apply_track_hint(t, model::TrackHint{"g", std::string(100, 'n')});
  EXPECT_EQ(t.name, std::string(80, 'n'));

  t = unknown;
  t.name = "My Name";
  EXPECT_TRUE(learning::apply_track_hint(t, hint));
  EXPECT_EQ(t.name, "My Name");
  EXPECT_EQ(t.gameTrack, "gt7:355");

  t = unknown;
  learning::apply_track_hint(t, model::TrackHint{"g", std::string("   ")});
  EXPECT_EQ(t.name, "Unknown Track");

  t = unknown;
  t.gameTrack = "gt7:1";
  EXPECT_FALSE(learning::apply_track_hint(t, hint));
  EXPECT_EQ(t.name, "Unknown Track");
  EXPECT_EQ(t.gameTrack, "gt7:1");
  EXPECT_FALSE(learning::apply_track_hint(t, std::nullopt));
}

TEST(SurfaceSamples, WheelPointsAroundTheCar) {
  geo::SurfaceGrid g;
  // Heading +x, side +z: FL (1.3, 0.8) kerb, FR (1.3, -0.8) grass, RL (-1.2, 0.8) sand,
  // RR unknown.
  learning::record_surface_samples(g, {0.5, 0.5}, {1, 0}, {0, 1}, {2, 4, 5, 0});
  // Cells are 1.5 m wide and reported by their centre. The front left wheel is at (1.8, 1.3), in
  // cell (1, 0), whose centre is (2.25, 0.75). The rear right wheel has code 0 and leaves no mark.
  EXPECT_EQ(geo::surface_points(g),
            (std::vector<geo::SurfacePoint>{{-0.75, 0.75, geo::kSurfaceSand},
                                            {2.25, -0.75, geo::kSurfaceGrass},
                                            {2.25, 0.75, geo::kSurfaceKerb}}));
  // Without a side vector left and right of an axle share a cell.
  geo::SurfaceGrid same;
  // With a zero side vector both front wheels fall on (1.8, 0.5) and both rear wheels on (-0.7,
  // 0.5), so four samples make two cells.
  learning::record_surface_samples(same, {0.5, 0.5}, {1, 0}, {0, 0}, {2, 4, 1, 1});
  EXPECT_EQ(same.size(), 2u);
}

}  // namespace
