/*
 * Drives the multilap and corner_progress requests with parameter texts, against either a small
 * stored session or a path that cannot be opened. The first kind of call checks the values that
 * come back from stored traces. The second shows which answers and refusals need no database: if
 * the request tried to open it first, the error would be a different one. Tests that read stored
 * laps must call fill_traced_laps before the request, and each has its own temporary directory.
 */
#include "bridge/multilap_requests.h"

#include <gtest/gtest.h>

#include <fstream>

#include "analysis/trace_blob.h"
#include "analysis/trace_channels.h"
#include "bridge/bridge.h"
#include "bridge/bridge_calls.h"
#include "session/records/lap_summary.h"
#include "support/lap_rows.h"
#include "support/paths.h"

namespace varnell_core::bridge {
namespace {

using Kind = BridgeOutcome::Kind;
using varnell_test::TempDir;
namespace rows = varnell_test::rows;

using varnell_test::call_text_in;

// Session "S" (gt7, car "c", track "t") with laps "a" and "b": 100 points 50 ms apart.
void fill_traced_laps(const std::filesystem::path& dir) {
  auto db = rows::open_db(dir);
  rows::insert_session(db, {.id = "S", .context = rows::context_text("gt7", "c", "t")});
  analysis::LapTrace trace;
  trace.channels = {{"lap.distance", {}}, {"vehicle.speed", {}}};
  // Time runs from 0 to 99 * 50 = 4,950 ms, equal to the lap time stored below, and distance from
  // 0 to 99, which is the lengthM the comparison expects. Speed stays at 10, so a value read
  // between two points is 10 as well.
  for (int i = 0; i < 100; ++i) {
    trace.time.push_back(static_cast<float>(i) * 50);
    trace.channels[0].values.push_back(static_cast<float>(i));
    trace.channels[1].values.push_back(10);
  }
  for (const char* id : {"a", "b"}) {
    session::records::LapSummary s;
    // Deliberately differs from the row ids "a" and "b", so a test can tell the stored summary's
    // own lapId from the id of the row.
    s.lapId = "stored";
    s.timeMs = 4'950;
    s.valid = true;
    rows::insert_lap(db, "S", id, 1, 4'950, true, session::records::serialize_lap_summary(s),
                     analysis::encode_lap_trace(trace));
  }
}

// A data directory that cannot be opened: a refusal there came before the database.
std::filesystem::path unopenable(const TempDir& dir) {
  // A regular file stands where a directory is expected, so no database file can be opened beneath
  // it.
  const auto path = dir / "file";
  std::ofstream(path) << "x";
  return path;
}

// The channel list is fixed: it comes back in the order of TRACE_CHANNELS, whether the parameters
// are null or an empty object, and without a database.
TEST(MultilapRequests, Channels) {
  TempDir dir;
  const auto first = call_text_in("multilap_channels", "null", unopenable(dir));
  ASSERT_EQ(first.kind, Kind::Value) << first.error;
  ASSERT_EQ(first.value.size(), 72u);
  for (std::size_t i = 0; i < 72; ++i) EXPECT_EQ(first.value[i], analysis::TRACE_CHANNELS[i]);
  EXPECT_EQ(call_text_in("multilap_channels", "{}", unopenable(dir)).value, first.value);
}

TEST(MultilapRequests, Laps) {
  TempDir dir;
  fill_traced_laps(dir.path());
  const auto out = call_text_in("multilap_laps", R"({"sessionId":"S"})", dir.path());
  ASSERT_EQ(out.kind, Kind::Value) << out.error;
  ASSERT_EQ(out.value["laps"].size(), 2u);
  EXPECT_EQ(out.value["laps"][1]["lapId"], "b");
  EXPECT_EQ(out.value["truncated"], false);

  // A session that is not stored is an empty list, not an error; only a missing, blank or non-text
  // id is refused.
  const auto unknown = call_text_in("multilap_laps", R"({"sessionId":"nobody"})", dir.path());
  ASSERT_EQ(unknown.kind, Kind::Value);
  EXPECT_EQ(json::dump(unknown.value), R"({"laps":[],"truncated":false})");
  for (const char* params :
       {R"({"sessionId":" \t"})", R"({"sessionId":""})", "{}", R"({"sessionId":5})"}) {
    const auto refused = call_text_in("multilap_laps", params, unopenable(dir));
    ASSERT_EQ(refused.kind, Kind::Error) << params;
    EXPECT_EQ(refused.error, "missing sessionId") << params;
  }
}

// Covers one good comparison by distance, then refusals made while the parameters are read, then
// one that depends on the chosen laps.
TEST(MultilapRequests, Compare) {
  TempDir dir;
  fill_traced_laps(dir.path());
  const auto out =
      call_text_in("multilap_compare",
                   R"({"laps":[{"sessionId":"S","lapId":"a"},{"sessionId":"S","lapId":"b"}],
                            "channels":["vehicle.speed"],"alignment":"distance"})",
                   dir.path());
  ASSERT_EQ(out.kind, Kind::Value) << out.error;
  // rfind with start position 0 can only match at the very beginning, so this is a prefix check
  // that leaves the rest of the long axis unspelled.
  EXPECT_EQ(json::dump(out.value).rfind(R"({"alignment":"distance","axis":[0.0,0.002,)", 0), 0u);
  EXPECT_EQ(out.value["laps"][0]["lengthM"], 99.0);
  EXPECT_EQ(out.value["laps"][1]["values"]["vehicle.speed"][250], 10.0);
  EXPECT_EQ(out.value["laps"][1]["summary"]["lapId"], "stored");

  // An unknown alignment, a surplus field in a lap and an absent alignment are each refused before
  // the database is opened, so the message names the parameter at fault.
  const std::pair<const char*, const char*> refused[] = {
      {R"({"laps":[{"sessionId":"S","lapId":"a"},{"sessionId":"S","lapId":"b"}],
           "channels":["vehicle.speed"],"alignment":"metres"})",
       "unknown variant `metres`"},
      {R"({"laps":[{"sessionId":"S","lapId":"a","lap":1},{"sessionId":"S","lapId":"b"}],
           "channels":["vehicle.speed"],"alignment":"time"})",
       "unknown field `lap`"},
      {R"({"laps":[{"sessionId":"S","lapId":"a"}],"channels":["vehicle.speed"]})",
       "missing field `alignment`"},
  };
  for (const auto& [params, message] : refused) {
    const auto r = call_text_in("multilap_compare", params, unopenable(dir));
    ASSERT_EQ(r.kind, Kind::Error) << params;
    EXPECT_NE(r.error.find(message), std::string::npos) << r.error;
  }
  // Both entries name lap "a" of session "S". Two entries satisfy the count of 2–4, but not the
  // demand that the laps be distinct.
  const auto twice =
      call_text_in("multilap_compare",
                   R"({"laps":[{"sessionId":"S","lapId":"a"},{"sessionId":"S","lapId":"a"}],
                              "channels":["vehicle.speed"],"alignment":"time"})",
                   dir.path());
  ASSERT_EQ(twice.kind, Kind::Error);
  EXPECT_EQ(twice.error, "choose 2–4 distinct laps and 1–6 recorded channels");
}

TEST(MultilapRequests, CornerProgress) {
  TempDir dir;
  fill_traced_laps(dir.path());
  // The stored laps belong to gt7, so asking for acc finds none and shows the full shape of an
  // empty answer. Null for fromMs and toMs is accepted.
  const auto empty = call_text_in("corner_progress",
                                  R"({"gameId":"acc","carKey":"c","trackKey":"t","fromMs":null,
                              "toMs":null})",
                                  dir.path());
  ASSERT_EQ(empty.kind, Kind::Value) << empty.error;
  EXPECT_EQ(json::dump(empty.value),
            R"({"corners":[],"cornersTruncated":false,"reference":null,"sessions":[],)"
            R"("truncated":false})");
  // A blank carKey passes the reading of the fields and fails later with its own message, unlike
  // the absent trackKey below, which is refused without a usable database.
  const auto blank = call_text_in("corner_progress",
                                  R"({"gameId":"gt7","carKey":"  ","trackKey":"t"})", dir.path());
  ASSERT_EQ(blank.kind, Kind::Error);
  EXPECT_EQ(blank.error, "Query is not read-only");
  const auto missing =
      call_text_in("corner_progress", R"({"gameId":"gt7","carKey":"c"})", unopenable(dir));
  ASSERT_EQ(missing.kind, Kind::Error);
  EXPECT_NE(missing.error.find("missing field `trackKey`"), std::string::npos) << missing.error;
}

}  // namespace
}  // namespace varnell_core::bridge
