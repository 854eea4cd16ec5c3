/*
 * Stores demo laps in a temporary database and reads them back through devtools requests and raw
 * SQL. The fixture runs the demo once for the whole suite, so its tests share one directory and
 * one session id and must not damage the stored laps. The test that needs broken rows works on a
 * copy of the database. The last test stands outside the fixture and prepares the leftovers of an
 * earlier run before it stores a new session.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "gt7/demo/demo_state.h"
#include "gt7/protocol/raw/packet_type.h"
#include "json/json.h"
#include "storage/db/db_test_support.h"
#include "support/paths.h"
#include "support/run_command.h"

namespace {

using nlohmann::json;

// `demo --store` writes the demo's laps as the session writer would; the lap requests then
// answer them from "gt7.db".
class DevtoolsDemoStore : public ::testing::Test {
 protected:
  // Runs once before the suite's first test. The directory is held by pointer so that it can be
  // made here and destroyed after the last test, whatever order the tests run in.
  static void SetUpTestSuite() {
    dir_ = new varnell_test::TempDir;
    const auto result = varnell_test::run_devtools(
        {"demo", "--laps", "3", "--notices", "--store", "--data-dir", dir_->path().string()});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    auto db = varnell_test::db::raw_open(dir_->path() / "gt7.db");
    session_ = varnell_test::db::one(db, "SELECT id FROM sessions");
  }
  static void TearDownTestSuite() { delete dir_; }

  // Runs one request on the shared directory. When a failure is expected, the answer is the error
  // text wrapped as a JSON string, which lets callers compare it with a plain literal; otherwise
  // it is the parsed output.
  static json request(const std::string& method, const json& params, int expected_exit = 0) {
    const auto result = varnell_test::run_devtools(
        {"request", method, params.dump(), "--data-dir", dir_->path().string()});
    EXPECT_EQ(result.exit_code, expected_exit) << result.err;
    if (expected_exit != 0) return json(result.err);
    return json::parse(result.out);
  }

  // Shared by the suite's tests and set in SetUpTestSuite. Rows that one test adds to the database
  // stay visible to the tests after it.
  static inline varnell_test::TempDir* dir_ = nullptr;
  static inline std::string session_;
};

TEST_F(DevtoolsDemoStore, TheSessionRowAndItsContext) {
  auto db = varnell_test::db::raw_open(dir_->path() / "gt7.db");
  // The helper joins the columns with '|', and the LIKE expression yields 1 when the track key has
  // the expected prefix.
  EXPECT_EQ(varnell_test::db::one(
                db,
                "SELECT car_code,category,track_name,source,status,json_extract(context,"
                "'$.contextOrigin'),json_extract(context,'$.trackKey') LIKE 'gt7:track:%' FROM "
                "sessions"),
            "210|GR3|DEMO Circuit|live|closed|telemetry|1");
  // No session type: nothing is queued for ranking.
  EXPECT_EQ(varnell_test::db::one(db,
                                  "SELECT count(*) FROM lap_rank_outbox WHERE "
                                  "source_session_id=(SELECT id FROM sessions)"),
            "0");
}

TEST_F(DevtoolsDemoStore, LapRequestsAnswerTheStoredLaps) {
  const json laps = request("list_laps", {{"sessionId", session_}});
  ASSERT_EQ(laps.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(laps[i]["number"], i + 1);
    EXPECT_EQ(laps[i]["hasSamples"], true);
  }

  const auto demo =
      varnell_core::gt7::demo::build_demo_track(varnell_core::gt7::protocol::raw::PacketType::C);
  const json samples = request("lap_samples", {{"sessionId", session_}, {"lap", 1}});
  // One sample fewer than the 3,038 steps that make up lap 1's time.
  ASSERT_EQ(samples.size(), 3037u);
  const auto& start = demo.points.front();
  EXPECT_NEAR(samples.front()["x"].get<double>(), start[0], 5.0);
  EXPECT_NEAR(samples.front()["z"].get<double>(), start[2], 5.0);
  EXPECT_NEAR(samples.back()["t"].get<double>(), laps[0]["timeMs"].get<double>(), 0.01);
  // The values are kept as 32-bit floats. A double that came from a float survives the cast to
  // float and back unchanged, while a value such as 0.1 computed as a double would not.
  for (const json& sample : samples)
    for (const char* key : {"t", "x", "speed", "dist"}) {
      const double value = sample[key].get<double>();
      ASSERT_EQ(value, static_cast<double>(static_cast<float>(value))) << key;
    }

  const json trace = request("lap_trace", {{"sessionId", session_}, {"lap", 1}});
  const json& distance = trace["channels"]["lap.distance"];
  ASSERT_FALSE(distance.empty());
  // The distance at the end of the lap may differ from the circuit's length by one percent.
  EXPECT_NEAR(distance.back().get<double>(), demo.length, 0.01 * demo.length);

  const json analyses = request("lap_analyses", {{"sessionId", session_}});
  ASSERT_EQ(analyses.size(), 3u);
  // The analyses come in the same order as the laps.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(analyses[i]["lapId"], laps[i]["lapId"]);
}

TEST_F(DevtoolsDemoStore, RankingRequestsFromOutside) {
  // 51 is the first value above the accepted range.
  EXPECT_EQ(request("ranking_pending", {{"driverId", 7}, {"generation", 3}, {"limit", 51}}, 1),
            "error: limit must be between 1 and 50\n");
  EXPECT_EQ(request("ranking_pending", {{"generation", 3}}, 1),
            "error: missing or invalid driverId\n");
  // The answer repeats the flag and the generation, but not the driver.
  EXPECT_EQ(
      request("ranking_set_local_consent", {{"driverId", 7}, {"generation", 3}, {"enabled", true}}),
      json({{"enabled", true}, {"generation", 3}}));
  EXPECT_EQ(request("ranking_pending", {{"driverId", 7}, {"generation", 3}}), json::array());

  // Crafted outbox rows come back oldest first; one without carKey fails the read.
  auto db = varnell_test::db::raw_open(dir_->path() / "gt7.db");
  const std::string row =
      R"({"sourceSessionId":"S","lapId":"L","completedMs":5,"timeMs":60000.5,"gameId":"gt7",)"
      R"("trackKey":"t","trackName":"T","carKey":"c","carName":"C","vehicleClassKey":null,)"
      R"("vehicleClassName":null,"sessionType":"race","consentGeneration":3})";
  // Both rows carry driver 7 and generation 3, the pair the requests ask for. They share one
  // payload and differ in lap id and in the time column, 9 for 'late' and 5 for 'L'.
  varnell_test::db::exec(db, ("INSERT INTO lap_rank_outbox VALUES (7,3,'S','late',9,'" + row +
                              "'),(7,3,'S','L',5,'" + row + "')")
                                 .c_str());
  const json pending = request("ranking_pending", {{"driverId", 7}, {"generation", 3}});
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(pending[0]["completedMs"], 5);
  EXPECT_EQ(pending[0]["timeMs"], 60000.5);
  // The payload stays valid JSON and lacks just one field, so the error comes from reading the
  // fields, not from parsing the text.
  varnell_test::db::exec(db,
                         "UPDATE lap_rank_outbox SET payload=json_remove(payload,'$.carKey') "
                         "WHERE lap_id='late'");
  // One unreadable row fails the whole request, although the other row is still intact.
  const json failed = request("ranking_pending", {{"driverId", 7}, {"generation", 3}}, 1);
  EXPECT_TRUE(
      failed.get<std::string>().starts_with("error: Conversion error from type Text at index: 0, "))
      << failed;
  EXPECT_NE(failed.get<std::string>().find("carKey"), std::string::npos) << failed;
}

TEST_F(DevtoolsDemoStore, UnreadableRowsFailWithTheColumnTexts) {
  varnell_test::TempDir copy;
  {
    auto db = varnell_test::db::raw_open(dir_->path() / "gt7.db");
    // VACUUM INTO writes a complete copy to a new file, so the damage below does not reach the
    // database the other tests use.
    varnell_test::db::exec(db, ("VACUUM INTO '" + (copy.path() / "gt7.db").string() + "'").c_str());
  }
  auto db = varnell_test::db::raw_open(copy.path() / "gt7.db");
  // SQLite accepts text in this column whatever its declared type, so the fault shows up when the
  // row is read. The next update cuts off the closing brace of lap 2's JSON.
  varnell_test::db::exec(db, "UPDATE stored_laps SET samples='text' WHERE lap=1");
  varnell_test::db::exec(db, "UPDATE stored_laps SET data='{\"number\":2' WHERE lap=2");
  // Unlike `request`, this asks the copy and leaves the exit code to the caller.
  auto ask = [&](const std::string& method, const json& params) {
    return varnell_test::run_devtools(
        {"request", method, params.dump(), "--data-dir", copy.path().string()});
  };
  const auto samples = ask("lap_samples", {{"sessionId", session_}, {"lap", 1}});
  EXPECT_EQ(samples.exit_code, 1);
  EXPECT_EQ(samples.err, "error: Invalid column type Text at index: 1, name: samples\n");
  const auto laps = ask("list_laps", {{"sessionId", session_}});
  // Lap 2 alone is unreadable, yet the list fails as a whole instead of leaving it out.
  EXPECT_EQ(laps.exit_code, 1);
  EXPECT_TRUE(laps.err.starts_with("error: Conversion error from type Text at index: 0, "))
      << laps.err;
}

}  // namespace

// The store goes through the session writer's flush: its first one marks a live session an
// earlier run left open as interrupted, and a journal of that run is stored first.
TEST(DevtoolsDemoStoreWriter, AnEarlierRunsOpenSessionAndJournalComeFirst) {
  varnell_test::TempDir dir;
  // A run of a single packet is enough to create the database, so that the open session can be
  // inserted by hand.
  const auto made = varnell_test::run_devtools(
      {"demo", "--packets", "1", "--store", "--data-dir", dir.path().string()});
  ASSERT_EQ(made.exit_code, 0) << made.err;
  {
    auto db = varnell_test::db::raw_open(dir.path() / "gt7.db");
    varnell_test::db::exec(db,
                           "INSERT INTO sessions(id,started_ms,source,status) VALUES "
                           "('crashed',1000,'live','open')");
  }
  // The journalled session exists only in this file. It must become a row before the open sessions
  // are marked, or it would stay open.
  varnell_test::write_file(dir.path() / "gt7.pending.json",
                           R"([{"Session":{"id":"journalled","car_code":1,"car_name":"c",)"
                           R"("category":null,"track":"t"}}])");
  const auto result = varnell_test::run_devtools(
      {"demo", "--laps", "1", "--store", "--data-dir", dir.path().string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  auto db = varnell_test::db::raw_open(dir.path() / "gt7.db");
  // The row had no end, and it gets 1000, its own start time.
  EXPECT_EQ(
      varnell_test::db::one(db, "SELECT status||'|'||ended_ms FROM sessions WHERE id='crashed'"),
      "interrupted|1000");
  EXPECT_EQ(varnell_test::db::one(db, "SELECT status FROM sessions WHERE id='journalled'"),
            "interrupted");
  // The journal is removed once stored, so a later run does not store it again.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "gt7.pending.json"));
  // The new run's session is the one closed row; neither the one-packet run nor the two
  // interrupted sessions add another.
  EXPECT_EQ(varnell_test::db::one(db, "SELECT count(*) FROM sessions WHERE status='closed'"), "1");
}
