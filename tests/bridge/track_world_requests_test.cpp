/*
 * Tests the refresh of the world circuits from CSV texts and the info request that reports on
 * them. A refresh takes a map from circuit name to text, drops entries it cannot use and fails
 * only if none is left. Stored circuits are laid over the built-in ones, so the info counts the
 * combined set while the refresh counts what it stored.
 */
#include "bridge/track_world_requests.h"

#include <gtest/gtest.h>

#include "bridge/bridge.h"
#include "bridge/bridge_calls.h"
#include "support/circuit_csv.h"
#include "support/paths.h"
#include "track/world/world_store.h"

namespace varnell_core::bridge {
namespace {

using Kind = BridgeOutcome::Kind;

using varnell_test::call_in;

TEST(TrackWorldRequests, InfoBeforeAnyRefreshCountsTheBuiltInCircuits) {
  varnell_test::TempDir dir;
  const auto info = call_in("track_world_info", nullptr, dir.path());
  ASSERT_EQ(info.kind, Kind::Value);
  EXPECT_EQ(json::dump(info.value), R"({"built":"","circuits":25})");
}

TEST(TrackWorldRequests, RefreshTakesTextMembersInAscendingKeyOrder) {
  varnell_test::TempDir dir;
  json::Value files = json::Value::object();
  // Zandvoort is added before Austin, but the stored order below is by key.
  files["Zandvoort"] = varnell_test::circle_csv(60, 300);
  files["Austin"] = varnell_test::circle_csv(60, 250);
  files["austin"] = varnell_test::circle_csv();  // keys are case-sensitive
  files["Spa"] = 5;                              // no text: dropped
  const auto refreshed = call_in(
      "track_world_refresh", json::Value{{"files", files}, {"built", "2026-11-01"}}, dir.path());
  ASSERT_EQ(refreshed.kind, Kind::Value) << refreshed.error;
  // Of the four entries "austin" and "Spa" are dropped, which leaves two. Dropped entries do not
  // turn the answer into an error.
  EXPECT_EQ(json::dump(refreshed.value), R"({"circuits":2})");

  const auto info = call_in("track_world_info", json::Value::object(), dir.path());
  ASSERT_EQ(info.kind, Kind::Value);
  // The two stored circuits replace their built-in namesakes.
  EXPECT_EQ(json::dump(info.value), R"({"built":"2026-11-01","circuits":25})");
  const auto set = track::world::load_world_pack(dir.path());
  // Must stop the test here, since the next lines dereference the result.
  ASSERT_TRUE(set);
  EXPECT_EQ(set->tracks[0].id, "rcd:Austin");
  EXPECT_EQ(set->tracks[1].id, "rcd:Zandvoort");
}

TEST(TrackWorldRequests, RefreshWithoutAReadableCircuitFails) {
  varnell_test::TempDir dir;
  // In turn: no files at all, files that are no object, a name in the wrong case, and a known name
  // whose text is no readable circuit.
  const json::Value cases[] = {
      json::Value::object(),
      json::Value{{"files", "Austin"}},
      json::Value{{"files", json::Value{{"austin", varnell_test::circle_csv()}}}},
      json::Value{{"files", json::Value{{"Austin", "1,2,3,4"}}}, {"built", 7}},
  };
  for (const auto& params : cases) {
    const auto outcome = call_in("track_world_refresh", params, dir.path());
    ASSERT_EQ(outcome.kind, Kind::Error) << json::dump(params);
    EXPECT_EQ(outcome.error, "no circuit could be read");
  }
  // A failed refresh must not even create the folder, so earlier data could not be overwritten by
  // it.
  EXPECT_FALSE(std::filesystem::exists(dir / "track-packs"));
  // A `built` that is no text is the empty text.
  const auto outcome = call_in(
      "track_world_refresh",
      json::Value{{"files", json::Value{{"Monza", varnell_test::circle_csv()}}}, {"built", 7}},
      dir.path());
  ASSERT_EQ(outcome.kind, Kind::Value);
  EXPECT_EQ(call_in("track_world_info", nullptr, dir.path()).value.at("built"), "");
}

}  // namespace
}  // namespace varnell_core::bridge
