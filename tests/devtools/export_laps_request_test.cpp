/*
 * Stores two laps in a temporary database, has the `export_laps` request turn them into a MoTeC
 * log or CSV text, and compares the answers with values worked out independently. The fixture
 * fills the data folder before each test, and the command then reads that folder as a separate
 * step. The small per-point formulas feed both the stored trace and the expected log, so a change
 * to one of them moves both sides, but the CSV rows are written out by hand and must then be
 * changed too.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/lap_analysis.h"
#include "codec/base64.h"
#include "json/json.h"
#include "storage/db/db_test_support.h"
#include "storage/laps/lap_fixtures.h"
#include "storage/laps/stored_laps.h"
#include "support/ld_layout.h"
#include "support/ld_reader.h"
#include "support/paths.h"
#include "support/run_command.h"

namespace {

using nlohmann::json;
using namespace varnell_test::ld;
namespace vc = varnell_core;

constexpr int kPoints = 1'800;  // a 90 s lap at 20 Hz: points 0 ... 89,950 ms

// Steps of 0.25 are exact in a float, so the stored value brings in no rounding of its own. The
// speed climbs from 20 to 44.75 and starts over every 100 points.
float speed_at(int i) { return 20.0f + static_cast<float>(i % 100) * 0.25f; }  // m/s
float rpm_at(int i) { return 4000.0f + static_cast<float>(i); }
// Integer division gives three equal stretches: gear 2 for points 0 to 599, 3 up to 1,199 and 4 up
// to 1,799.
float gear_at(int i) { return static_cast<float>(2 + i / 600); }
float distance_at(int i) { return static_cast<float>(i) * 2.5f; }

vc::analysis::LapTrace lap_trace() {
  vc::analysis::LapTrace trace;
  // The loop below fills the channels by index, so this order has to match the order of its
  // pushes. Each channel gets one value per time point.
  trace.channels = {
      {"vehicle.speed", {}}, {"engine.rpm", {}}, {"transmission.gear", {}}, {"lap.distance", {}}};
  for (int i = 0; i < kPoints; ++i) {
    trace.time.push_back(static_cast<float>(i) * 50.0f);
    trace.channels[0].values.push_back(speed_at(i));
    trace.channels[1].values.push_back(rpm_at(i));
    trace.channels[2].values.push_back(gear_at(i));
    trace.channels[3].values.push_back(distance_at(i));
  }
  return trace;
}

// Laps 2 (90 s, with its trace) and 3 (a short trace) of a GT7 session at Lago Maggiore that
// started at 1,700,000,000,000 ms, stored as the session writer stores them.
class DevtoolsExportLaps : public ::testing::Test {
 protected:
  varnell_test::TempDir dir;
  // The session is created before the laps that refer to it by id. `db` is local, so it goes out
  // of scope before a test starts the command on the same folder.
  void SetUp() override {
    auto db = varnell_test::laps::open_db(dir.path());
    varnell_test::laps::rankable_session(db, "s1", "Autodrome Lago Maggiore - GP");
    // 1,700,000,000 s after the Unix epoch is 14 November 2023, 22:13:20 UTC, the date and time
    // the log is expected to carry.
    varnell_test::db::exec(db, "UPDATE sessions SET started_ms=1700000000000 WHERE id='s1'");
    auto two = varnell_test::laps::clean_lap("lap-two", 2, 90'000);
    two.hasTrace = true;
    ASSERT_TRUE(vc::storage::laps::store_lap(db, "s1", two, 1, std::nullopt,
                                             std::pair{lap_trace(), vc::analysis::LapAnalysis{}}));
    auto three = varnell_test::laps::clean_lap("lap-three", 3, 100);
    three.hasTrace = true;
    // Lap 3 has a lone speed channel with two points, at 0 and 50 ms, which shows what an export
    // does with channels that one lap has and another lacks.
    ASSERT_TRUE(vc::storage::laps::store_lap(
        db, "s1", three, 1, std::nullopt,
        std::pair{vc::analysis::LapTrace{{0, 50}, {{"vehicle.speed", {10, 10}}}},
                  vc::analysis::LapAnalysis{}}));
  }
  // For requests that should succeed: a non-zero exit is recorded as a failure with the error
  // text, and output that is not JSON makes the parse throw. A refusal has to be tested through
  // `run_devtools` directly.
  json request(const json& params) {
    const auto result = varnell_test::run_devtools(
        {"request", "export_laps", params.dump(), "--data-dir", dir.path().string()});
    EXPECT_EQ(result.exit_code, 0) << result.err;
    return json::parse(result.out);
  }
};

// The log of lap 2 as the file layout describes it, field by field.
std::vector<std::uint8_t> expected_log() {
  const Layout layout{"14/11/2023",
                      "22:13:20",
                      "",
                      "Mazda RX-7",
                      "Autodrome Lago Maggiore - GP",
                      "GT7",
                      "2",
                      kPoints,
                      {{"Ground Speed", "Speed", "km/h"},
                       {"Engine RPM", "RPM", "rpm"},
                       {"Gear", "Gear", ""},
                       {"Lap Distance", "LapDist", "m"}}};
  auto e = layout_bytes(layout);
  // The points lie on the 20 Hz grid: each sample is the point's value, speed × f32(3.6).
  for (int k = 0; k < kPoints; ++k) {
    // Samples are 4-byte floats laid end to end per channel, so sample 3 starts 12 bytes into its
    // channel's data.
    const std::size_t at = 4 * static_cast<std::size_t>(k);
    // The product is taken in single precision because the bytes are compared exactly; a double
    // 3.6 could round to a different last bit.
    set_f32(e, data_at(layout, 0) + at, speed_at(k) * 3.6f);
    set_f32(e, data_at(layout, 1) + at, rpm_at(k));
    set_f32(e, data_at(layout, 2) + at, gear_at(k));
    set_f32(e, data_at(layout, 3) + at, distance_at(k));
  }
  return e;
}

TEST_F(DevtoolsExportLaps, TheMotecLogMatchesTheLayoutAndReadsBack) {
  const json answer = request({{"sessionId", "s1"}, {"format", "motec"}, {"lapId", "lap-two"}});
  EXPECT_EQ(answer.size(), 2u);
  EXPECT_EQ(answer.at("name"), "Varnell GT7 Autodrome Lago Maggiore - GP lap 2.ld");
  const auto bytes = vc::codec::base64_decode(answer.at("base64").get<std::string>());
  ASSERT_TRUE(bytes);
  const auto expected = expected_log();
  // Fatal, because the loop below indexes both buffers by the expected size. The loop's own check
  // is fatal too, so one shifted field reports its first byte and not thousands.
  ASSERT_EQ(bytes->size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    ASSERT_EQ((*bytes)[i], expected[i]) << "first difference at " << i;

  // Reading the log back checks it by meaning as well: the byte comparison alone would pass if the
  // expected layout and the export shared a mistake that the reader does not.
  const auto log = read_log(*bytes);
  ASSERT_TRUE(log);
  EXPECT_EQ(log->date, "14/11/2023");
  EXPECT_EQ(log->time, "22:13:20");
  EXPECT_EQ(log->vehicle, "Mazda RX-7");
  EXPECT_EQ(log->venue, "Autodrome Lago Maggiore - GP");
  EXPECT_EQ(log->event, "Varnell - GT7");
  EXPECT_EQ(log->session, "Lap 2");
  ASSERT_EQ(log->channels.size(), 4u);
  const char* names[] = {"Ground Speed", "Engine RPM", "Gear", "Lap Distance"};
  const char* units[] = {"km/h", "rpm", "", "m"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(log->channels[i].name, names[i]);
    EXPECT_EQ(log->channels[i].unit, units[i]);
    EXPECT_EQ(log->channels[i].rate_hz, 20);
    EXPECT_EQ(log->channels[i].samples.size(), 1'800u);
  }
  // Point 1 is 20.25 m/s, or 72.9 km/h, compared with a small float tolerance. The last distance,
  // 1,799 × 2.5 = 4,497.5, is exact in a float and needs none.
  EXPECT_FLOAT_EQ(log->channels[0].samples[1], 20.25f * 3.6f);
  EXPECT_EQ(log->channels[3].samples.back(), 1'799 * 2.5f);
}

TEST_F(DevtoolsExportLaps, CsvTextsAndNames) {
  const json all = request({{"sessionId", "s1"}, {"format", "csv"}});
  EXPECT_EQ(all.at("name"), "Varnell GT7 Autodrome Lago Maggiore - GP laps.csv");
  std::istringstream lines(all.at("content").get<std::string>());
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  // Two heading rows, 1,800 points of lap 2 and two of lap 3. Point i of lap 2 is thus row i + 2,
  // and its last point, 1,799, is row 1,801.
  ASSERT_EQ(rows.size(), 2u + 1'800 + 2);
  EXPECT_EQ(rows[0], "# Varnell lap export,GT7,Mazda RX-7,Autodrome Lago Maggiore - GP");
  EXPECT_EQ(rows[1], "Lap,Time (s),Ground Speed (km/h),Engine RPM (rpm),Gear,Lap Distance (m)");
  EXPECT_EQ(rows[3], "2,0.05,72.9,4001,2,2.5");
  EXPECT_EQ(rows[1'801], "2,89.95,161.1,5799,4,4497.5");
  // Lap 3 starts here: 10 m/s becomes 36 km/h, and the three channels it lacks stay as empty
  // fields so that the columns still line up.
  EXPECT_EQ(rows[1'802], "3,0,36,,,");

  // Picks the lap by number and time, and leaves out the format, which gives CSV. The stored time
  // is 100 ms: 100.4 finds the lap, while 100.6 below is refused. Exported alone, the lap gets
  // columns just for the channels it has.
  const json three = request({{"sessionId", "s1"}, {"lap", 3}, {"timeMs", 100.4}});
  EXPECT_EQ(three.at("name"), "Varnell GT7 Autodrome Lago Maggiore - GP lap 3.csv");
  EXPECT_EQ(three.at("content"),
            "# Varnell lap export,GT7,Mazda RX-7,Autodrome Lago Maggiore - GP\n"
            "Lap,Time (s),Ground Speed (km/h)\n3,0,36\n3,0.05,36\n");

  const auto refused = varnell_test::run_devtools({"request", "export_laps",
                                                   R"({"sessionId":"s1","lap":3,"timeMs":100.6})",
                                                   "--data-dir", dir.path().string()});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.err, "error: this lap has no detailed data\n");
}

}  // namespace
