/*
 * Tests track_json, which returns a learned track's stored text, and track_pack_info, which
 * describes the pack of a game. Requests are passed as JSON text through call_text_in with a
 * temporary folder as data directory. Both requests fall back to gt7 when no game is given, so a
 * track stored for f1 is found only when f1 is named exactly.
 */
#include "bridge/track_requests.h"

#include <gtest/gtest.h>

#include "bridge/bridge.h"
#include "bridge/bridge_calls.h"
#include "bridge/track_files.h"
#include "support/paths.h"
#include "track/geometry/track_record.h"
#include "track/pack/track_pack_cache.h"

namespace varnell_core::bridge {
namespace {

using Kind = BridgeOutcome::Kind;
using varnell_test::TempDir;

using varnell_test::call_text_in;

track::geometry::TrackRecord track_with_id(std::string id) {
  track::geometry::TrackRecord t;
  t.id = std::move(id);
  t.name = "Ring";
  t.lengthM = 9;
  // Ten points one unit apart on a straight line, which agrees with the length of 9 set above.
  for (int i = 0; i < 10; ++i) t.points.push_back({static_cast<double>(i), 0});
  return t;
}

using varnell_test::store_track_file;

TEST(TrackJsonRequest, AnswersTheFileTextOfTheTrackInTheGamesFolder) {
  TempDir dir;
  const auto track = track_with_id("abc");
  store_track_file(dir / "tracks-f1", track);

  const auto found = call_text_in("track_json", R"({"game":"f1","id":"abc"})", dir.path());
  ASSERT_EQ(found.kind, Kind::Value) << found.error;
  // The answer is the file's text as one JSON string, not a parsed object.
  EXPECT_EQ(found.value, json::Value(track::geometry::track_to_json(track).value()));

  struct Case {
    const char* params;
    const char* why;
  };
  // Only tracks-f1 holds a file, so each case that ends up in gt7 misses it. All misses share one
  // error, and a missing id is no separate case.
  const Case misses[] = {
      {R"({"game":"gt7","id":"abc"})", "another game's folder"},
      {R"({"id":"abc"})", "no game means gt7"},
      {R"({"game":"F1","id":"abc"})", "no known game means gt7"},
      {R"({"game":"f1","id":"abd"})", "another id"},
      {R"({"game":"f1"})", "no id"},
  };
  for (const auto& m : misses) {
    const auto outcome = call_text_in("track_json", m.params, dir.path());
    EXPECT_EQ(outcome.kind, Kind::Error) << m.why;
    EXPECT_EQ(outcome.error, "track not found") << m.why;
  }
}

TEST(TrackPackInfoRequest, Gt7AnswersTheBuiltInPackAndOtherGamesNull) {
  // A pack cached by an earlier test could otherwise answer in place of the built-in one.
  track::pack::clear_track_pack_cache();
  TempDir dir;
  const auto gt7 = call_text_in("track_pack_info", R"({"game":"gt7"})", dir.path());
  ASSERT_EQ(gt7.kind, Kind::Value);
  EXPECT_EQ(json::dump(gt7.value),
            R"({"built":"2026-12-15","game":"gt7","layouts":0,"surveyed":0})");
  EXPECT_EQ(json::dump(call_text_in("track_pack_info", "{}", dir.path()).value),
            json::dump(gt7.value));

  const auto f1 = call_text_in("track_pack_info", R"({"game":"f1"})", dir.path());
  ASSERT_EQ(f1.kind, Kind::Value);
  // A game without a pack is a normal answer of null, not an error.
  EXPECT_TRUE(f1.value.is_null());
}

}  // namespace
}  // namespace varnell_core::bridge
