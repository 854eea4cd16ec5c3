/*
 * Runs the devtools demo for three laps and checks what it prints, one JSON object per line. The
 * single test parses the whole output, collects the lap summaries from the notices, then
 * recomputes the statistics from those summaries and compares them with the channels on the last
 * line. The checks index into the parsed lines, so the number of lines has to be asserted before
 * them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "json/json.h"
#include "support/run_command.h"

namespace {

using nlohmann::json;

// The demo's three laps through live session tracking: the notices in order, and the last
// frame's channels agreeing with the three lap summaries.
TEST(DevtoolsDemo, NoticesOfThreeLapsAndTheLastChannels) {
  const auto result = varnell_test::run_devtools({"demo", "--laps", "3", "--notices"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::vector<json> lines;
  std::istringstream in(result.out);
  for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
  // One sessionStarted line, the five notices listed in `kinds` and one channels line make seven.
  // The fixed indexes below rely on this count.
  ASSERT_EQ(lines.size(), 7u) << result.out;

  EXPECT_EQ(lines[0]["kind"], "sessionStarted");
  EXPECT_EQ(lines[0]["carCode"], 210);
  const std::string session = lines[0]["sessionId"];
  // Lap 1 becomes the reference; laps 2 and 3 are slower.
  const std::vector<std::string> kinds = {"lapCompleted", "trackLearned", "referenceUpdated",
                                          "lapCompleted", "lapCompleted"};
  std::vector<json> laps;
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const json& n = lines[i + 1];
    EXPECT_EQ(n["kind"], kinds[i]) << n;
    if (kinds[i] == "lapCompleted") {
      EXPECT_EQ(n["sessionId"], session);
      laps.push_back(n["lap"]);
    }
  }
  EXPECT_EQ(lines[2]["name"], "DEMO Circuit");

  const std::vector<std::string> keys = {
      "lapId",         "number",      "timeMs",         "estimated",   "valid",
      "invalidReason", "fuelUsed",    "avgSpeed",       "maxSpeed",    "fullThrottlePct",
      "brakingPct",    "coastingPct", "offTrackEvents", "sectorTimes", "hasSamples",
      "hasTrace",      "rewinds",     "drift"};
  // Key order as printed (nlohmann sorts its objects, so read it from the text).
  std::istringstream again(result.out);
  std::string text;
  std::getline(again, text);
  // The second read replaces the first, so `text` ends up holding the notice of lap 1.
  std::getline(again, text);
  std::size_t at = 0;
  for (const std::string& key : keys) {
    // Each search starts at the previous key's position, so a key printed too early counts as
    // missing.
    const std::size_t found = text.find("\"" + key + "\":", at);
    ASSERT_NE(found, std::string::npos) << key;
    at = found;
  }
  for (std::size_t i = 0; i < laps.size(); ++i) {
    const json& lap = laps[i];
    EXPECT_EQ(lap.size(), 18u);
    EXPECT_EQ(lap["number"], i + 1);
    EXPECT_EQ(lap["valid"], true);
    EXPECT_EQ(lap["estimated"], false);
  }
  // 3,038 steps of 1000/60 ms.
  EXPECT_EQ(laps[0]["timeMs"], 50633.0);

  EXPECT_EQ(lines[3]["lap"], 1);
  EXPECT_EQ(lines[3]["timeMs"], laps[0]["timeMs"]);

  const json& ch = lines[6]["channels"];
  ASSERT_EQ(ch.size(), 38u);
  std::vector<double> times, fuel;
  for (const json& lap : laps) {
    times.push_back(lap["timeMs"]);
    fuel.push_back(lap["fuelUsed"]);
  }
  const double best = std::min({times[0], times[1], times[2]});
  const double mean = (times[0] + times[1] + times[2]) / 3;
  double var = 0;
  for (double t : times) var += (t - mean) * (t - mean);
  const double fuel_mean = (fuel[0] + fuel[1] + fuel[2]) / 3;
  EXPECT_EQ(ch["timing.lapsCompleted"], 3.0);
  EXPECT_EQ(ch["timing.sessionBest"], best);
  EXPECT_EQ(ch["timing.lastVsBest"], times[2] - best);
  EXPECT_DOUBLE_EQ(ch["timing.rollingAvgLap"].get<double>(), mean);
  // A population deviation: the squared differences summed in `var` are divided by the 3 laps, not
  // by 2.
  EXPECT_DOUBLE_EQ(ch["timing.lapConsistency"].get<double>(), std::sqrt(var / 3));
  EXPECT_EQ(ch["fuel.usedLastLap"], fuel[2]);
  EXPECT_DOUBLE_EQ(ch["fuel.avg3"].get<double>(), fuel_mean);
  EXPECT_DOUBLE_EQ(ch["fuel.avgRolling"].get<double>(), fuel_mean);  // window 3
  EXPECT_DOUBLE_EQ(ch["fuel.trend"].get<double>(), fuel[2] - fuel_mean);
  EXPECT_EQ(ch["session.state"], 4.0);  // LAP_RUNNING
  EXPECT_EQ(ch["timing.referenceLap"], times[0]);
  EXPECT_EQ(ch["timing.sector"], 1.0);  // the frame that began lap 4
  EXPECT_EQ(ch["timing.sectorTime"], 0.0);
  // get<double>() throws on a null channel, so the type is asserted first.
  ASSERT_TRUE(ch["delta.live"].is_number());
  EXPECT_DOUBLE_EQ(ch["timing.predictedLap"].get<double>(),
                   times[0] + ch["delta.live"].get<double>());
}

}  // namespace
