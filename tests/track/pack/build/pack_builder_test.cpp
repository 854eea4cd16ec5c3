#include "track/pack/build/pack_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "log/log.h"
#include "support/gt7_dataset.h"
#include "track/pack/build/center_line.h"
#include "track/pack/pack_geometry.h"

namespace varnell_core::track::pack::build {
namespace {

namespace ds = varnell_test::dataset;

TrackPack build(const ds::Dataset& d, const PointsById& installed = {},
                std::string_view built = "2026-11-02") {
  const auto bundles = ds::bundle_views(d.bundles);
  return build_track_pack({d.index, d.signatures, bundles, installed}, built);
}

const PackTrack* find(const TrackPack& pack, std::string_view id) {
  for (const auto& t : pack.tracks)
    if (t.id == id) return &t;
  return nullptr;
}

std::vector<std::string> names_of(const TrackPack& pack) {
  std::vector<std::string> out;
  for (const auto& t : pack.tracks) out.push_back(t.name);
  return out;
}

ds::Circuit monza() {
  ds::Circuit c;
  c.id = "e6817f";
  c.name = "Autodromo Nazionale Monza";
  c.reverse_id = "e68180";
  c.runoff_m = 3;
  return c;
}

ds::Circuit autopolis() {
  ds::Circuit c;
  c.id = "a00001";
  c.name = "Autopolis International Racing Course";
  c.layout = "Short Course";
  c.cx = 3000;
  c.radius = 250;
  return c;
}

ds::Circuit interlagos() {
  ds::Circuit c;
  c.id = "a00002";
  c.name =
      "Aut\xC3\xB3"
      "dromo de Interlagos";
  c.cz = 3000;
  c.reverse_id = "a00003";
  c.reverse_in_signature = false;  // found by its name alone
  c.wall_m = 2;
  return c;
}

TEST(BuildTrackPack, BuildsTheDatasetsLayoutsSortedByNameWithReversalsEdgesAndLabels) {
  auto d = ds::make_dataset({monza(), autopolis(), interlagos()});
  d.bundles.erase(ds::bundle_path(autopolis()));  // named by the index, not handed over
  const auto pack = build(d);

  EXPECT_EQ(pack.format, "orvane-track-pack");
  EXPECT_EQ(pack.version, 1u);
  EXPECT_EQ(pack.game, "gt7");
  EXPECT_EQ(pack.built, "2026-11-02");
  EXPECT_EQ(names_of(pack), (std::vector<std::string>{
                                "Autodromo Nazionale Monza",
                                "Autodromo Nazionale Monza (Reverse)",
                                "Autopolis International Racing Course",
                                "Aut\xC3\xB3"
                                "dromo de Interlagos",
                                "Aut\xC3\xB3"
                                "dromo de Interlagos (Reverse)",
                            }));

  // A surveyed loop: centre about 3 m apart, edges on both sides, run-off, no walls.
  const auto* m = find(pack, "gt7:e6817f");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->layout, "Full Course");
  EXPECT_TRUE(m->closed);
  EXPECT_FALSE(m->reverseOf);
  EXPECT_NEAR(static_cast<double>(m->center.size()), ds::loop_length(monza()) / 3, 2);
  ASSERT_EQ(m->left.size(), m->center.size());
  ASSERT_EQ(m->right.size(), m->center.size());
  ASSERT_EQ(m->runoffLeft.size(), m->center.size());
  ASSERT_EQ(m->runoffRight.size(), m->center.size());
  EXPECT_TRUE(m->wallLeft.empty());
  EXPECT_TRUE(m->wallRight.empty());
  for (std::size_t i = 0; i < m->center.size(); ++i) {
    ASSERT_NEAR(m->left[i], -6, 0.3) << i;
    ASSERT_NEAR(m->right[i], 7, 0.3) << i;
    ASSERT_NEAR(m->runoffLeft[i], -9, 0.3) << i;
    ASSERT_NEAR(m->runoffRight[i], 10, 0.3) << i;
    // Stored rounded to 0.1 m.
    ASSERT_FLOAT_EQ(m->left[i], round_to_decimetre(m->left[i]));
    ASSERT_FLOAT_EQ(m->center[i].x, round_to_decimetre(m->center[i].x));
  }
  EXPECT_EQ(m->updated, monza().updated_at);

  // Corner labels (names trimmed) before the section's label at its midpoint.
  const double pi = std::numbers::pi;
  const auto apex1 = ds::loop_point(monza(), pi / 2);
  const auto apex2 = ds::loop_point(monza(), pi);
  const auto s0 = ds::loop_point(monza(), 1.2 * pi);
  const auto s1 = ds::loop_point(monza(), 1.4 * pi);
  const std::vector<PackLabel> labels = {
      {"Turn 1", round_to_decimetre(apex1.x), round_to_decimetre(apex1.z)},
      {"Hairpin", round_to_decimetre(apex2.x), round_to_decimetre(apex2.z)},
      {"Back Straight", round_to_decimetre((s0.x + s1.x) * 0.5),
       round_to_decimetre((s0.z + s1.z) * 0.5)},
  };
  EXPECT_EQ(m->labels, labels);

  // The reversal named by the signature: a reference only.
  const auto* mr = find(pack, "gt7:e68180");
  ASSERT_NE(mr, nullptr);
  EXPECT_EQ(mr->reverseOf, "gt7:e6817f");
  EXPECT_FALSE(mr->closed);
  EXPECT_TRUE(mr->center.empty() && mr->left.empty() && mr->labels.empty() && mr->updated.empty());

  // The bundle was not handed over: centre line only.
  const auto* a = find(pack, "gt7:a00001");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->layout, "Short Course");
  EXPECT_TRUE(a->closed);
  EXPECT_GE(a->center.size(), 10u);
  EXPECT_TRUE(a->left.empty() && a->right.empty() && a->labels.empty() && a->updated.empty());

  // Walls 2 m beyond the edges, no run-off; the reversal found by its name.
  const auto* i = find(pack, "gt7:a00002");
  ASSERT_NE(i, nullptr);
  EXPECT_TRUE(i->runoffLeft.empty() && i->runoffRight.empty());
  ASSERT_EQ(i->wallLeft.size(), i->center.size());
  for (float v : i->wallLeft) ASSERT_NEAR(v, -8, 0.3);
  for (float v : i->wallRight) ASSERT_NEAR(v, 9, 0.3);
  EXPECT_EQ(find(pack, "gt7:a00003")->reverseOf, "gt7:a00002");
}

// An index of configurations only, with the geometry of one fixture loop for id "f00001".
ds::Dataset with_configurations(json::Value configurations) {
  ds::Circuit c;
  c.id = "f00001";
  auto d = ds::make_dataset({c});
  d.index = json::Value{{"configurations", std::move(configurations)}};
  return d;
}

TEST(BuildTrackPack, LeavesOutConfigurationsWithoutAUsableId) {
  const auto d = with_configurations(json::parse(R"([
      {"official_id":"", "official_name":"Empty"},
      {"official_id":5, "official_name":"Number"},
      {"official_name":"Absent"},
      "f00001", 7, null,
      {"official_id":"f00001", "official_name":"Kept", "layout":3, "reverse":"yes"},
      {"official_id":"f00001", "official_name":"Twin"}
  ])")
                                         .value());
  const auto pack = build(d);
  // Two configurations with one id give two tracks of that id; a layout of another type
  // is the empty text and a reverse other than true is false.
  ASSERT_EQ(names_of(pack), (std::vector<std::string>{"Kept", "Twin"}));
  EXPECT_EQ(pack.tracks[0].id, "gt7:f00001");
  EXPECT_EQ(pack.tracks[1].id, "gt7:f00001");
  EXPECT_EQ(pack.tracks[0].layout, "");
  EXPECT_FALSE(pack.tracks[0].reverseOf);
}

TEST(BuildTrackPack, FindsTheForwardLayoutOfAReversalBySignatureElseByName) {
  auto d = with_configurations(json::parse(R"json([
      {"official_id":"f00001", "official_name":"Alsace - Test Course"},
      {"official_id":"f00002", "official_name":"Elsewhere"},
      {"official_id":"r00001", "official_name":"Alsace - Test Course (Reverse)", "reverse":true},
      {"official_id":"r00002", "official_name":"Alsace - Test Course (Reverse) (Reverse)", "reverse":true},
      {"official_id":"r00003", "official_name":"Alsace - Test Course  (Reverse)", "reverse":true},
      {"official_id":"r00004", "official_name":"Elsewhere (Reverse)", "reverse":true},
      {"official_id":"r00005", "official_name":"Nowhere (Reverse)", "reverse":true}
  ])json")
                                   .value());
  // The signature names r00004 as the reversal of f00001, though its name points elsewhere.
  d.signatures["signatures"][0]["reverse"] = json::Value{{"official_id", "r00004"}};
  const auto pack = build(d);
  struct Case {
    const char* id;
    const char* reverse_of;
  };
  const Case cases[] = {
      {"gt7:r00001", "gt7:f00001"},
      {"gt7:r00002", "gt7:f00001"},
      {"gt7:r00003", "gt7:f00001"},
      {"gt7:r00004", "gt7:f00001"},
  };
  for (const auto& c : cases) {
    const auto* t = find(pack, c.id);
    ASSERT_NE(t, nullptr) << c.id;
    EXPECT_EQ(t->reverseOf, c.reverse_of) << c.id;
  }
  EXPECT_EQ(find(pack, "gt7:r00005"), nullptr) << "no forward layout of that name";
  EXPECT_EQ(find(pack, "gt7:f00002"), nullptr) << "no centre line and no path";
}

TEST(BuildTrackPack, LeavesOutForwardLayoutsWithTooFewPoints) {
  auto d = with_configurations(
      json::parse(R"([{"official_id":"f00001","official_name":"Nine"}])").value());
  auto& path = d.signatures["signatures"][0]["path"];
  json::Value nine = json::Value::array();
  for (std::size_t i = 0; i < 9; ++i) nine.push_back(path[i]);
  path = std::move(nine);
  EXPECT_TRUE(build(d).tracks.empty());
  // A path point of another shape does not count.
  path.push_back(json::Value::array({1, "2"}));
  path.push_back(json::Value{{"x", 1}, {"z", 2}});
  EXPECT_TRUE(build(d).tracks.empty());
  path.push_back(json::Value::array({1.0, 2.0}));
  EXPECT_EQ(build(d).tracks.size(), 1u);
}

TEST(BuildTrackPack, LeavesOutALineTooLongForAnyLayout) {
  // One outlier point a million km out would make the 1 m resampling claim gigabytes.
  auto d = with_configurations(
      json::parse(R"([{"official_id":"f00001","official_name":"Far"}])").value());
  d.signatures["signatures"][0]["path"].push_back(json::Value::array({1e9, 0.0}));
  EXPECT_TRUE(build(d).tracks.empty());
}

TEST(BuildTrackPack, AnInstalledOpenLineIsClosedFromTheSignaturePath) {
  ds::Circuit c;
  c.id = "f00001";
  c.bundle = false;
  c.radius = 150;
  c.wobble = 0;
  const auto d = ds::make_dataset({c});
  // The installed line: the circle 3 m apart without its last 120 m (ends 117 m apart, met
  // at an angle, so the line cannot bridge them itself).
  auto loop = ds::loop_points(c, 314);
  loop.resize(loop.size() - 40);
  const double gap = std::hypot(loop.front().x - loop.back().x, loop.front().z - loop.back().z);
  ASSERT_GT(gap, 110);
  ASSERT_LT(gap, 120);

  const auto closed = build(d, {{"f00001", loop}});
  ASSERT_EQ(closed.tracks.size(), 1u);
  EXPECT_TRUE(closed.tracks[0].closed);

  // Without the path the installed line stays open.
  auto no_path = d;
  no_path.signatures = json::Value::object();
  const auto open = build(no_path, {{"f00001", loop}});
  ASSERT_EQ(open.tracks.size(), 1u);
  EXPECT_FALSE(open.tracks[0].closed);
  // The installed line wins over the path: its first point stays where it was.
  EXPECT_NEAR(open.tracks[0].center.front().x, loop.front().x, 0.06);
}

// A dataset whose bundle observes both edges at exactly `covered` of the finished line's
// points (no direction, 6 m left and 7 m right along the normal), and one corner.
struct Coverage {
  ds::Dataset dataset;
  std::size_t points = 0;
};

Coverage coverage_case(double share) {
  ds::Circuit c;
  c.id = "f00001";
  // A loop whose finished line has an even number of points, so that half is exact.
  Coverage out;
  std::vector<Point> line;
  for (;; c.radius += 1) {
    out.dataset = ds::make_dataset({c});
    line = finish_center_line(ds::loop_points(c, c.path_points)).points;
    if (line.size() % 2 == 0) break;
  }
  out.points = line.size();
  const auto normals = line_normals(line, true);
  const auto covered = static_cast<std::size_t>(share * static_cast<double>(line.size()));
  json::Value edges = json::Value::array();
  for (std::size_t i = 0; i < covered; ++i) {
    for (double offset : {-6.0, 7.0}) {
      edges.push_back({{"kind", "edge"},
                       {"side", offset < 0 ? "L" : "R"},
                       {"x", line[i].x + offset * normals[i].x},
                       {"z", line[i].z + offset * normals[i].z}});
    }
  }
  out.dataset.bundles[ds::bundle_path(c)]["edges"] = std::move(edges);
  return out;
}

TEST(BuildTrackPack, EdgesNeedMoreThanHalfTheLineButLabelsDoNot) {
  const auto half = coverage_case(0.5);
  const auto at_half = build(half.dataset);
  ASSERT_EQ(at_half.tracks.size(), 1u);
  const auto& t = at_half.tracks[0];
  EXPECT_EQ(t.center.size(), half.points);
  EXPECT_TRUE(t.left.empty() && t.right.empty() && t.updated.empty()) << "coverage exactly 0.5";
  EXPECT_EQ(t.labels.size(), 3u);

  // One more point with both edges.
  const auto just_over = coverage_case(0.5 + 1.5 / static_cast<double>(half.points));
  const auto built = build(just_over.dataset);
  const auto& u = built.tracks.at(0);
  EXPECT_EQ(u.left.size(), u.center.size());
  EXPECT_EQ(u.right.size(), u.center.size());
  EXPECT_FALSE(u.updated.empty());
}

TEST(BuildTrackPack, CopiesTheBuiltTextAndNeverFailsOrLogs) {
  log::Capture capture;
  const json::Value junk[] = {nullptr, json::Value::array(), json::Value(5),
                              json::Value{{"configurations", "x"}},
                              json::Value{{"configurations", json::Value::array()}}};
  const BundleMap no_bundles;
  const PointsById no_lines;
  for (const auto& index : junk) {
    for (const auto& signatures : junk) {
      const auto pack = build_track_pack({index, signatures, no_bundles, no_lines}, "");
      EXPECT_TRUE(pack.tracks.empty());
      EXPECT_EQ(pack.built, "");
      EXPECT_EQ(pack.game, "gt7");
    }
  }
  // Malformed bundle pieces are skipped.
  auto d = ds::make_dataset({monza()});
  auto& bundle = d.bundles[ds::bundle_path(monza())];
  bundle["meta"] = "today";
  bundle["corners"] = json::parse(R"([
      {"name":"   ","apex":{"x":1,"z":2}}, {"name":"No z","apex":{"x":1}},
      {"name":"No apex"}, {"name":7,"apex":{"x":1,"z":2}}, 3,
      {"name":"Kept","apex":{"x":1.04,"z":-2.06}}])")
                          .value();
  bundle["sections"] = json::parse(R"([
      {"name":"Half","start":{"x":0,"z":0},"end":{"x":10,"z":5}},
      {"name":"No end","start":{"x":0,"z":0}}, {"name":"","start":{"x":0,"z":0},"end":{"x":1,"z":1}}])")
                           .value();
  const auto pack = build(d, {}, "2026-12-01");
  EXPECT_EQ(pack.built, "2026-12-01");
  const auto* m = find(pack, "gt7:e6817f");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->labels, (std::vector<PackLabel>{{"Kept", 1.0f, -2.1f}, {"Half", 5.0f, 2.5f}}));
  EXPECT_EQ(m->updated, "") << "meta is no object";
  EXPECT_FALSE(m->left.empty());
  EXPECT_TRUE(capture.records().empty());
}

}  // namespace
}  // namespace varnell_core::track::pack::build
