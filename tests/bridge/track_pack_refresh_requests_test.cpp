/*
 * Tests the two steps that update the track pack: track_pack_needs names the bundle files still to
 * fetch, and track_pack_refresh builds and saves a pack from the index, signatures and bundles
 * handed to it. The input is a small dataset made in memory, so nothing is downloaded. Tests that
 * depend on the pack clear its cache first, since cached packs outlive a single test. The saved
 * result is checked through the answer, the file and a following track_pack_info.
 */
#include "bridge/track_pack_refresh_requests.h"

#include <gtest/gtest.h>

#include "bridge/bridge.h"
#include "bridge/bridge_calls.h"
#include "support/gt7_dataset.h"
#include "support/paths.h"
#include "track/pack/track_pack_cache.h"

namespace varnell_core::bridge {
namespace {

namespace ds = varnell_test::dataset;
using Kind = BridgeOutcome::Kind;
using varnell_test::TempDir;

using varnell_test::call_in;

TEST(TrackPackNeedsRequest, AnswersTheBundlePathsStillToFetch) {
  TempDir dir;
  track::pack::clear_track_pack_cache();
  // The circuits are given as b, a and the paths are expected as a, b, so the answer is sorted.
  // The game "f1" in the request changes nothing.
  const auto d =
      ds::make_dataset({ds::circuit("b00001", "Second", 0), ds::circuit("a00001", "First", 3000)});
  const auto out = call_in("track_pack_needs", {{"index", d.index}, {"game", "f1"}}, dir.path());
  ASSERT_EQ(out.kind, Kind::Value) << out.error;
  EXPECT_EQ(out.value, json::parse(R"(["tracks/a00001.json","tracks/b00001.json"])").value());

  // An index that cannot be read means there is nothing to fetch, not an error; track_pack_refresh
  // refuses such input instead.
  for (const char* params :
       {"{}", "[]", R"({"index":null})", R"({"index":{"configurations":5}})"}) {
    const auto none = call_in("track_pack_needs", json::parse(params).value(), dir.path());
    ASSERT_EQ(none.kind, Kind::Value) << params;
    EXPECT_EQ(none.value, json::Value::array()) << params;
  }
}

TEST(TrackPackRefreshRequest, RefusesAnUnreadableTrackList) {
  TempDir dir;
  // An index with an empty list of configurations counts as unreadable too, so a refresh cannot
  // replace a pack with an empty one.
  for (const char* params : {"{}", R"({"index":{"configurations":[]}})", R"({"index":[1]})"}) {
    const auto out = call_in("track_pack_refresh", json::parse(params).value(), dir.path());
    EXPECT_EQ(out.kind, Kind::Error) << params;
    EXPECT_EQ(out.error, "the track list could not be read") << params;
  }
}

TEST(TrackPackRefreshRequest, SavesThePackAndTheNextInfoShowsIt) {
  TempDir dir;
  track::pack::clear_track_pack_cache();
  auto surveyed = ds::circuit("e6817f", "Monza", 0);
  // The reverse id adds a layout of its own: Monza, its reverse and Autopolis make the three
  // layouts expected below.
  surveyed.reverse_id = "e68180";
  const auto d = ds::make_dataset({surveyed, ds::circuit("a00001", "Autopolis", 3000)});

  const json::Value params{{"index", d.index},
                           {"signatures", d.signatures},
                           {"bundles", d.bundles},
                           {"built", "2027-02-01"},
                           {"game", "f1"}};
  const auto out = call_in("track_pack_refresh", params, dir.path());
  ASSERT_EQ(out.kind, Kind::Value) << out.error;
  const auto info =
      json::Value{{"built", "2027-02-01"}, {"game", "gt7"}, {"layouts", 3}, {"surveyed", 3}};
  EXPECT_EQ(out.value, (json::Value{{"improved", 3}, {"info", info}}));
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "track-packs/gt7.json.gz"));

  const auto next = call_in("track_pack_info", {{"game", "gt7"}}, dir.path());
  ASSERT_EQ(next.kind, Kind::Value);
  // The answer must be the new pack's, although the cache was not cleared after the refresh.
  EXPECT_EQ(next.value, info);
}

TEST(TrackPackRefreshRequest, TakesOnlyBundlesWhoseKeysNameDatasetFiles) {
  struct Case {
    const char* key;
    bool surveyed;
  };
  const Case cases[] = {
      {"tracks/a.json", true},
      {"tracks/a", true},  // the index names it so; only the key's
                           // prefix is checked here
      {"tracks/../a.json", false},
      {"tracks/a..json", false},
      {"other/a.json", false},
      {"tracks", false},
  };
  for (const auto& c : cases) {
    TempDir dir;
    track::pack::clear_track_pack_cache();
    auto d = ds::make_dataset({ds::circuit("a00001", "Only", 0)});
    const auto bundle = d.bundles.begin().value();
    // The index and the bundle map must use the same key, or the bundle would not be found
    // whatever its name; this way only the form of the key decides.
    d.index["configurations"][0]["bundle"]["file"] = c.key;
    const json::Value params{{"index", d.index},
                             {"signatures", d.signatures},
                             {"bundles", {{c.key, bundle}}},
                             {"built", 7}};
    const auto out = call_in("track_pack_refresh", params, dir.path());
    ASSERT_EQ(out.kind, Kind::Value) << c.key << ": " << out.error;
    // A refused key does not fail the request: the layout stays in the pack but is not counted as
    // surveyed. Two dots are refused even inside a file name, as in "a..json".
    EXPECT_EQ(out.value["info"]["surveyed"], c.surveyed ? 1 : 0) << c.key;
    EXPECT_EQ(track::pack::read_stored_track_pack(dir / "track-packs/gt7.json.gz")->built, "")
        << "a built that is no text is the empty text";
  }
}

}  // namespace
}  // namespace varnell_core::bridge
