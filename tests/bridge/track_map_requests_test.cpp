/*
 * Tests track_map, which finds the track a driven path belongs to, and track_catalog, which lists
 * layouts and circuits. The tests share one oval: oval() gives its outline, lap() a drive round
 * it, learned() a learned track and store_oval_pack() a surveyed pack. A test first stores tracks
 * in a temporary folder, then sends a path and compares the map it gets back. Since the geometry
 * is the same throughout, the results differ by folder, game, track name and the quality of the
 * source.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "bridge/bridge_calls.h"
#include "bridge/track_files.h"
#include "bridge/track_requests.h"
#include "support/line_builder.h"
#include "support/paths.h"
#include "track/geometry/track_record.h"
#include "track/learning/identification.h"
#include "track/pack/pack_document.h"
#include "track/pack/track_pack_cache.h"

namespace varnell_core::bridge {
namespace {

using Kind = BridgeOutcome::Kind;
using track::geometry::Point;
using varnell_test::TempDir;

// A 988 m oval (two 400 m straights, two hairpins), points 2 m apart, last not repeated.
std::vector<Point> oval() {
  varnell_test::LineBuilder b;
  b.straight(400).arc(30, 180).straight(400).arc(30, 180);
  return b.points(true);
}

// The oval driven once round as `n` points.
std::vector<Point> lap(std::size_t n) {
  auto points = oval();
  // The outline does not repeat its first point. Without this line the lap would stop short of the
  // start and the closing piece would be missing from the resampled length.
  points.push_back(points.front());
  return track::geometry::resample_track_line(track::geometry::track_line_lengths(points), n);
}

// The request takes a path as an array of [x, z] pairs.
json::Value path_of(const std::vector<Point>& points) {
  json::Value path = json::Value::array();
  for (const Point& p : points) path.push_back(json::Value::array({p.x, p.z}));
  return path;
}

// Builds a track from the oval as if learned from one lap. The game's own track name is set
// afterwards, because it is what the key of a map is derived from.
track::geometry::TrackRecord learned(std::string id, std::string name, std::string game_track) {
  auto t =
      track::learning::build_track_from_lap(std::move(id), std::move(name), oval(), 1000, 1, {});
  t.gameTrack = std::move(game_track);
  return t;
}

using varnell_test::store_track_file;

using varnell_test::call_in;

// The answer of track_map, which must never be an error.
json::Value map_of(const json::Value& params, const std::filesystem::path& dir) {
  const auto outcome = call_in("track_map", params, dir);
  // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return void.
  // After a failure the caller still gets the value and goes on.
  EXPECT_EQ(outcome.kind, Kind::Value) << outcome.error;
  return outcome.value;
}

// A stored GT7 pack holding the oval with measured edges and its reversed layout.
void store_oval_pack(const std::filesystem::path& dir) {
  track::pack::PackTrack t;
  t.id = "gt7:o";
  t.name = "Oval Place";
  t.layout = "Full Course";
  t.closed = true;
  for (const Point& p : oval())
    t.center.push_back({static_cast<float>(p.x), static_cast<float>(p.z)});
  // One offset per centre point on each side, negative to the left and positive to the right,
  // which makes the track 10 units wide.
  t.left.assign(t.center.size(), -5.0f);
  t.right.assign(t.center.size(), 5.0f);
  t.updated = "2026-11-01";
  track::pack::PackTrack r;
  r.id = "gt7:r";
  r.name = "Oval Place (Reverse)";
  // The reversed layout has no points of its own and only names the layout it mirrors; its length
  // in the catalogue comes from there.
  r.reverseOf = "gt7:o";
  track::pack::TrackPack pack;
  pack.game = "gt7";
  pack.built = "2026-11-02";
  pack.tracks = {t, r};
  const auto bytes = track::pack::encode_track_pack_gz(pack).value();
  varnell_test::write_file(track::pack::track_pack_path(dir, "gt7"),
                           std::string(bytes.begin(), bytes.end()));
}

TEST(TrackMapRequest, UnusablePathsAndNoMatchAnswerNull) {
  TempDir dir;
  store_track_file(dir / "tracks-ac", learned("a", "Oval", ""));
  const json::Value nothing = json::Value(nullptr);
  auto few = lap(5000);
  // Points of a 5,000-point lap lie about 0.2 m apart, so these nine cover less than 2 m of the
  // oval.
  few.resize(9);
  for (const json::Value& params : {
           json::Value::object(),
           json::Value{{"path", "not a path"}},
           json::Value{{"path", json::Value::array()}},
           json::Value{{"path", path_of(few)}},
           json::Value{{"path", path_of(lap(500))}, {"game", "f1"}},  // another game's folder
           json::Value{{"path", path_of(lap(500))}, {"game", "AC"}},  // no game id: gt7 only
           json::Value{{"path", path_of(lap(500))}, {"game", nullptr}},
       }) {
    SCOPED_TRACE(json::dump(params));
    EXPECT_EQ(map_of(params, dir.path()), nothing);
  }
  // Nothing in an empty data directory either.
  TempDir empty;
  EXPECT_EQ(map_of(json::Value{{"path", path_of(lap(500))}}, empty.path()), nothing);
  // No learned folder is made by looking.
  EXPECT_FALSE(std::filesystem::exists(empty / "tracks-ac"));
}

TEST(TrackMapRequest, SearchesTheGamesInOrderOrTheOneNamed) {
  TempDir dir;
  // Both files hold the same oval, so only the folder and the game decide which one answers. The
  // blanks around "monza" must be trimmed for the key to become "ac:monza".
  store_track_file(dir / "tracks-ac", learned("a", "Oval", "  monza  "));
  store_track_file(dir / "tracks-fh", learned("h", "Oval", "monza"));
  const auto path = path_of(lap(500));

  const auto ac = map_of(json::Value{{"path", path}, {"game", "ac"}}, dir.path());
  ASSERT_TRUE(ac.is_object());
  EXPECT_EQ(ac["key"], "ac:monza");
  EXPECT_EQ(ac["name"], "Oval");
  EXPECT_EQ(ac["quality"], "learned");
  EXPECT_EQ(ac["closed"], true);
  EXPECT_EQ(ac["markSize"], 1.5);
  EXPECT_EQ(ac["surfaceLaps"], 0);
  EXPECT_EQ(ac["boards"].size(), 6u);
  // The id names a pack layout; a map made from a learned track alone has none.
  EXPECT_EQ(ac["id"], nullptr);
  EXPECT_EQ(ac["left"].size(), ac["right"].size());

  const auto fh = map_of(json::Value{{"path", path}, {"game", "fh"}}, dir.path());
  ASSERT_TRUE(fh.is_object());
  // The same game track name gives no key under fh, and without a key the boards are empty too,
  // whereas ac has six.
  EXPECT_EQ(fh["key"], nullptr);
  EXPECT_EQ(fh["boards"], json::Value::array());
  // The edges come from the geometry, which is the same in both files, and do not depend on the
  // game.
  EXPECT_EQ(fh["left"], ac["left"]);

  // Without `game`, fh comes before ac in the registry and answers first.
  const auto any = map_of(json::Value{{"path", path}}, dir.path());
  // EXPECT_EQ would print both complete maps when it fails; comparing first keeps the message
  // short.
  EXPECT_TRUE(any == fh) << "not the fh answer";
}

TEST(TrackMapRequest, LooksAtTheFirstFiveThousandElementsOnly) {
  TempDir dir;
  store_track_file(dir / "tracks-ac", learned("a", "Oval", ""));
  const auto lap_points = lap(5000);
  // 6,000 points: the lap, then 1,000 points far away that would spoil the match.
  auto long_path = path_of(lap_points);
  // These points start at 9,000, far outside an oval with 400 m straights. They are elements 5,001
  // to 6,000, so a match shows that they were not read.
  for (int i = 0; i < 1000; ++i) long_path.push_back(json::Value::array({9000.0 + i, 9000.0}));
  const auto map = map_of(json::Value{{"path", long_path}, {"game", "ac"}}, dir.path());
  ASSERT_TRUE(map.is_object());
  EXPECT_EQ(map["name"], "Oval");

  // Skipped elements count toward the 5,000: behind 1,000 of them only 80 % of the lap is
  // looked at, too short for the learned track.
  json::Value padded = json::Value::array();
  for (int i = 0; i < 1000; ++i) padded.push_back("x");
  for (const auto& p : path_of(lap_points)) padded.push_back(p);
  EXPECT_EQ(map_of(json::Value{{"path", padded}, {"game", "ac"}}, dir.path()), nullptr);
}

TEST(TrackMapRequest, MalformedElementsAreSkipped) {
  TempDir dir;
  store_track_file(dir / "tracks-ac", learned("a", "Oval", ""));
  const auto clean = path_of(lap(600));
  json::Value noisy = json::Value::array();
  // Covers elements that are no array, arrays that are too short, and pairs in which either
  // coordinate is not a number.
  const json::Value junk[] = {
      "x",
      json::Value::array({1.0}),
      json::Value::array({1.0, "a"}),
      nullptr,
      json::Value::object(),
      json::Value::array({nullptr, 1.0}),
      json::Value::array(),
  };
  // One bad element goes before each good one, cycling through all seven kinds. The 600 points
  // grow to 1,200 elements, still below the limit of 5,000, so no part of the lap is cut off.
  for (std::size_t i = 0; i < clean.size(); ++i) {
    noisy.push_back(junk[i % std::size(junk)]);
    noisy.push_back(clean[i]);
  }
  const auto expected = map_of(json::Value{{"path", clean}, {"game", "ac"}}, dir.path());
  ASSERT_TRUE(expected.is_object());
  // The maps must be equal as a whole: a skipped element may not shift or add a point.
  EXPECT_EQ(map_of(json::Value{{"path", noisy}, {"game", "ac"}}, dir.path()), expected);
}

TEST(TrackMapRequest, PackLayoutMapsAndLinksTheLearnedTrack) {
  TempDir dir;
  store_oval_pack(dir.path());
  // The learned track lies in "tracks", the folder for gt7, and has the same shape as the pack's
  // layout. The pack answers the request, and the match also links this file to it.
  store_track_file(dir / "tracks", learned("u", "Unknown Track", ""));
  const auto map = map_of(json::Value{{"path", path_of(lap(800))}}, dir.path());
  ASSERT_TRUE(map.is_object());
  EXPECT_EQ(map["id"], "gt7:o");
  EXPECT_EQ(map["key"], "gt7:o");
  EXPECT_EQ(map["quality"], "surveyed");
  EXPECT_EQ(map["name"], "Oval Place");
  EXPECT_EQ(map["layout"], "Full Course");
  // A game that is no game id searches gt7 alone.
  EXPECT_EQ(map_of(json::Value{{"path", path_of(lap(800))}, {"game", "nope"}}, dir.path()), map);
  // The learned file gained the link, and the layout's name while it was unnamed.
  const auto file =
      track::geometry::track_from_json(varnell_test::read_file(dir / "tracks" / "u.json"));
  // The file is read again from disk, because track_map itself writes the link back while it
  // answers.
  ASSERT_TRUE(file);
  EXPECT_EQ(file->catalogId, "gt7:o");
  EXPECT_EQ(file->name, "Oval Place");
}

TEST(TrackCatalogRequest, ListsThePacksLayoutsAndTheWorldCircuits) {
  TempDir dir;
  store_oval_pack(dir.path());
  const auto gt7 = call_in("track_catalog", json::Value{{"game", "gt7"}}, dir.path());
  ASSERT_EQ(gt7.kind, Kind::Value) << gt7.error;
  // The expected length is measured on the closed outline and rounded to whole metres. Without the
  // first point repeated at the end it would lack the last segment.
  const auto length = static_cast<std::int64_t>(std::round(track::geometry::track_line_lengths([] {
                                                             auto p = oval();
                                                             p.push_back(p.front());
                                                             return p;
                                                           }())
                                                               .total_length()));
  const auto expected_layouts = json::Value::array({
      {{"id", "gt7:o"},
       {"name", "Oval Place"},
       {"layout", "Full Course"},
       {"reverse", false},
       {"surveyed", true},
       {"lengthM", length}},
      {{"id", "gt7:r"},
       {"name", "Oval Place (Reverse)"},
       {"layout", ""},
       {"reverse", true},
       {"surveyed", true},
       {"lengthM", length}},
  });
  EXPECT_EQ(gt7.value["layouts"], expected_layouts);
  const auto& circuits = gt7.value["circuits"];
  // Nothing was refreshed in this folder, so these are the built-in circuits.
  ASSERT_EQ(circuits.size(), 25u);
  for (const auto& c : circuits) {
    EXPECT_EQ(c.size(), 2u);
    EXPECT_EQ(c["id"].get<std::string>().rfind("rcd:", 0), 0u);
    EXPECT_TRUE(c["name"].is_string());
  }
  // A game without a pack still lists the circuits.
  const auto f1 = call_in("track_catalog", json::Value{{"game", "f1"}}, dir.path());
  ASSERT_EQ(f1.kind, Kind::Value);
  EXPECT_EQ(f1.value["layouts"], json::Value::array());
  // The circuits do not depend on the game; only the layouts do.
  EXPECT_EQ(f1.value["circuits"], circuits);
}

}  // namespace
}  // namespace varnell_core::bridge
