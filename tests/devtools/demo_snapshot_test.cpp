#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "gt7/demo/demo_state.h"
#include "gt7/protocol/raw/packet_type.h"
#include "json/json.h"
#include "support/run_command.h"

namespace {

using nlohmann::json;

std::vector<json> demo_json_lines(const std::string& text) {
  std::vector<json> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  return lines;
}

std::vector<json> with_kind(const std::vector<json>& lines, const std::string& kind) {
  std::vector<json> out;
  for (const json& l : lines)
    if (l.contains("kind") && l["kind"] == kind) out.push_back(l);
  return out;
}

// The demo's three laps with the snapshot at the end: sector times per lap, the reference
// notices, and the snapshot's reference, best lap and sectors agreeing with the laps.
TEST(DevtoolsDemo, SnapshotOfThreeLapsAgreesWithTheirSectorsAndReference) {
  const auto result =
      varnell_test::run_devtools({"demo", "--laps", "3", "--notices", "--snapshot"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::vector<json> lines = demo_json_lines(result.out);
  ASSERT_GE(lines.size(), 3u);
  ASSERT_TRUE(lines[lines.size() - 2].contains("channels"));
  const json& snap = lines.back();

  std::vector<json> laps;
  for (const json& n : with_kind(lines, "lapCompleted")) laps.push_back(n["lap"]);
  ASSERT_EQ(laps.size(), 3u);
  // Lap 1: no track and no reference yet, so no progress and no sector times.
  EXPECT_EQ(laps[0]["sectorTimes"], json::parse("[null,null,null]"));
  for (int i : {1, 2}) {
    const json& times = laps[i]["sectorTimes"];
    ASSERT_EQ(times.size(), 3u);
    double sum = 0;
    for (const json& t : times) sum += t.get<double>();
    // The sectors end at the lap's own elapsed time, one frame below the game's time.
    const double below = laps[i]["timeMs"].get<double>() - sum;
    EXPECT_GE(below, 16.0) << i;
    EXPECT_LE(below, 18.0) << i;
  }

  // A reference after lap 1 and after each lap that beats the best so far.
  std::vector<int> expected_updates{1};
  double best = laps[0]["timeMs"];
  int best_lap = 1;
  for (int i : {1, 2})
    if (laps[i]["timeMs"].get<double>() < best) {
      best = laps[i]["timeMs"];
      best_lap = i + 1;
      expected_updates.push_back(i + 1);
    }
  std::vector<int> updates;
  for (const json& n : with_kind(lines, "referenceUpdated")) updates.push_back(n["lap"]);
  EXPECT_EQ(updates, expected_updates);

  const json& ref = snap["reference"];
  EXPECT_EQ(ref["lap"], best_lap);
  EXPECT_EQ(ref["timeMs"], best);
  EXPECT_EQ(ref["lapId"], laps[best_lap - 1]["lapId"]);
  EXPECT_EQ(ref["mode"], "best");
  EXPECT_EQ(ref["source"], "geometry");  // GT7 does not prefer its lap fraction
  EXPECT_EQ(snap["bestLap"], best_lap);
  EXPECT_GT(snap["referenceTrace"].size(), 100u);
  EXPECT_EQ(snap["laps"].size(), 3u);
  EXPECT_EQ(snap["track"]["name"], "DEMO Circuit");
  EXPECT_EQ(snap["track"]["learning"], false);

  const json& sectors = snap["sectors"];
  double reference_sum = 0;
  for (int k = 0; k < 3; ++k) {
    const double t2 = laps[1]["sectorTimes"][k], t3 = laps[2]["sectorTimes"][k];
    EXPECT_EQ(sectors["best"][k], std::min(t2, t3)) << k;
    EXPECT_EQ(sectors["last"][k], t3) << k;
    reference_sum += sectors["reference"][k].get<double>();
  }
  EXPECT_NEAR(reference_sum, best, 1e-6);
  EXPECT_EQ(sectors["currentIndex"], 0);
}

// Mid-lap 2 of a nine-lap race: the predicted lap is the reference plus the delta, the
// progress follows the lap distance over the circuit, and nine laps minus it remain.
TEST(DevtoolsDemo, MidLapChannelsAgainstTheReference) {
  const auto result = varnell_test::run_devtools({"demo", "--packets", "4539", "--notices"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::vector<json> lines = demo_json_lines(result.out);
  const json& ch = lines.back()["channels"];
  const double progress = ch["timing.lapProgress"];
  EXPECT_GT(progress, 0.3);
  EXPECT_LT(progress, 0.7);
  EXPECT_DOUBLE_EQ(ch["timing.predictedLap"].get<double>(),
                   ch["timing.referenceLap"].get<double>() + ch["delta.live"].get<double>());
  const double length =
      varnell_core::gt7::demo::build_demo_track(varnell_core::gt7::protocol::raw::PacketType::C)
          .length;
  EXPECT_NEAR(progress, ch["timing.lapDistance"].get<double>() / length, 0.01);
  EXPECT_DOUBLE_EQ(ch["session.raceLapsRemaining"].get<double>(), 9 - progress);
  EXPECT_TRUE(ch["delta.trend"].is_number());
  EXPECT_EQ(ch["timing.sector"], 2.0);
}

TEST(DevtoolsDemo, ReferenceModePreviousUpdatesAfterEveryLap) {
  const auto result = varnell_test::run_devtools(
      {"demo", "--laps", "3", "--notices", "--reference-mode", "previous", "--snapshot"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::vector<json> lines = demo_json_lines(result.out);
  std::vector<int> updates;
  for (const json& n : with_kind(lines, "referenceUpdated")) updates.push_back(n["lap"]);
  EXPECT_EQ(updates, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(lines.back()["reference"]["mode"], "previous");

  const auto bad = varnell_test::run_devtools({"demo", "--reference-mode", "fastest"});
  EXPECT_EQ(bad.exit_code, 2);
}

}  // namespace
