#include "track/pack/pack_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "track/pack/pack_builders.h"

namespace pk = varnell_core::track::pack;
namespace geo = varnell_core::track::geometry;
using varnell_test::pack::circle;
using varnell_test::pack::pack_of;

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// A driven line once round a circle of length `length` m, ending where it started.
geo::TrackLine driven_loop(double length, std::size_t n = 200, double start = 0) {
  std::vector<geo::Point> points;
  const double r = length / kTwoPi;
  for (std::size_t i = 0; i <= n; ++i) {
    const double a = start + kTwoPi * static_cast<double>(i) / static_cast<double>(n);
    points.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return geo::track_line_lengths(std::move(points));
}

// A closed layout on the same circle as a 1,000 m loop, its length stretched to `length`
// by a zigzag of under a metre: close enough to match, long enough to test the length rule.
pk::PackTrack stretched_layout(std::string id, double length) {
  constexpr std::size_t n = 400;
  const double r = 1000 / kTwoPi;
  const double chord = 2 * r * std::sin(std::numbers::pi / n);
  const double wiggle = std::sqrt(std::max(0.0, std::pow(length / n, 2) - chord * chord)) / 2;
  pk::PackTrack t;
  t.id = std::move(id);
  t.name = t.id;
  t.closed = true;
  t.center = circle(n, r, 0, 0, 0, wiggle);
  return t;
}

pk::LoadedPack loaded(std::vector<pk::PackTrack> tracks) {
  return pk::build_pack_geometry(pack_of(std::move(tracks)));
}

std::string matched_id(const pk::LoadedPack& pack, const geo::TrackLine& line) {
  const auto match = pk::match_track_to_pack(pack, line);
  return match ? match->track->id : "none";
}

TEST(PackMatch, LengthMustBeWithinTenPercentOfTheLayout) {
  const auto line = driven_loop(1000);
  const auto near = loaded({stretched_layout("gt7:1090", 1090)});
  const auto far = loaded({stretched_layout("gt7:1120", 1120)});
  // The fixtures are what they claim to be.
  ASSERT_NEAR(near.tracks[0].line.total_length(), 1090, 1);
  ASSERT_NEAR(far.tracks[0].line.total_length(), 1120, 1);
  ASSERT_TRUE(pk::score_pack_candidate(line, far.tracks[0]));  // only the length keeps it out

  EXPECT_EQ(matched_id(near, line), "gt7:1090");
  EXPECT_EQ(matched_id(far, line), "none");
  const auto match = pk::match_track_to_pack(near, line);
  EXPECT_LT(match->score, 2.0);
  EXPECT_EQ(match->track, &near.tracks[0]);
}

TEST(PackMatch, ShortOrSparseLinesNeverMatch) {
  // 199 m against a layout of the same circle: too short; 205 m: long enough.
  const auto small = loaded({stretched_layout("gt7:s", 1000)});
  auto scaled = [](const pk::PackTrack& t, double f) {
    pk::PackTrack out = t;
    for (auto& p : out.center) p = {static_cast<float>(p.x * f), static_cast<float>(p.z * f)};
    return out;
  };
  const auto small199 = loaded({scaled(stretched_layout("gt7:199", 1000), 0.199)});
  const auto small205 = loaded({scaled(stretched_layout("gt7:205", 1000), 0.205)});
  EXPECT_EQ(matched_id(small199, driven_loop(199)), "none");
  EXPECT_EQ(matched_id(small205, driven_loop(205)), "gt7:205");

  // A polygon of 9 points round the loop against 10: same place, same length range.
  EXPECT_EQ(matched_id(small, driven_loop(1000, 8)), "none");   // 9 points
  EXPECT_EQ(matched_id(small, driven_loop(1000, 9)), "gt7:s");  // 10 points
  EXPECT_EQ(matched_id(small, geo::TrackLine{}), "none");
}

TEST(PackMatch, ABackwardPathIsRefusedEvenWhenItLiesOnTheLayout) {
  const auto pack = loaded({stretched_layout("gt7:a", 1000)});
  auto backward = driven_loop(1000);
  std::reverse(backward.points.begin(), backward.points.end());
  backward = geo::track_line_lengths(backward.points);
  EXPECT_EQ(matched_id(pack, backward), "none");
  EXPECT_FALSE(pk::score_pack_candidate(backward, pack.tracks[0]));
  // Starting anywhere on the loop and crossing its start line is still forward.
  EXPECT_EQ(matched_id(pack, driven_loop(1000, 200, 4.0)), "gt7:a");
}

TEST(PackMatch, LineOutsideTheGrownBoundsIsNoCandidate) {
  auto moved = stretched_layout("gt7:moved", 1000);
  for (auto& p : moved.center) p.x += 61;  // bounds grown by 60 m no longer hold the line
  auto inside = stretched_layout("gt7:inside", 1000);
  for (auto& p : inside.center) p.x += 10;
  EXPECT_EQ(matched_id(loaded({moved}), driven_loop(1000)), "none");
  EXPECT_EQ(matched_id(loaded({inside}), driven_loop(1000)), "gt7:inside");
}

TEST(PackMatch, TheLowestScoreWinsAndTheFirstKeepsATie) {
  auto off = stretched_layout("gt7:off", 1000);
  for (auto& p : off.center) p.x += 5;
  const auto pack =
      loaded({off, stretched_layout("gt7:first", 1000), stretched_layout("gt7:second", 1000)});
  EXPECT_EQ(matched_id(pack, driven_loop(1000)), "gt7:first");
}

TEST(PackMatch, FarLinesScoreNothing) {
  const auto pack = loaded({stretched_layout("gt7:a", 1000)});
  auto away = driven_loop(1000);
  for (auto& p : away.points) p.x += 30;  // about 19 m off on average
  EXPECT_FALSE(pk::score_pack_candidate(away, pack.tracks[0]));
}

}  // namespace
