/*
 * Runs two demo laps with --analyse and checks that each printed line reads back as a lap analysis
 * and writes out again as the very same text.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "analysis/lap_analysis_json.h"
#include "support/run_command.h"

namespace {

using varnell_core::analysis::read_lap_analysis;
using varnell_core::analysis::write_lap_analysis_json;

// Each completed demo lap prints as one line: its analysis in the stored JSON text form.
TEST(DevtoolsDemo, AnalysePrintsEachCompletedLapAsStoredJson) {
  const auto result = varnell_test::run_devtools({"demo", "--laps", "2", "--analyse"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  std::istringstream lines(result.out);
  std::vector<std::string> texts;
  // Splits on newlines, so an analysis that spread over several lines would break the count of two
  // below.
  for (std::string line; std::getline(lines, line);) texts.push_back(line);
  ASSERT_EQ(texts.size(), 2u) << result.out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    auto analysis = read_lap_analysis(texts[i]);
    ASSERT_TRUE(analysis) << texts[i];
    // Text equality is stricter than equal values: key order and number format must survive the
    // round trip as well.
    EXPECT_EQ(write_lap_analysis_json(*analysis), texts[i]);  // the stored form, unchanged
    EXPECT_EQ(analysis->lap, static_cast<int>(i + 1));
    EXPECT_GT(analysis->timeMs, 30'000);
    EXPECT_GT(analysis->lengthM, 1000);
    EXPECT_FALSE(analysis->braking.empty());
    // 101 points bound 100 stretches of the lap, and the last one is the finish, so it must equal
    // the lap time.
    ASSERT_EQ(analysis->splits.size(), 101u);
    EXPECT_EQ(analysis->splits.back(), analysis->timeMs);
    EXPECT_TRUE(analysis->fuelUsed && *analysis->fuelUsed > 0);
    // No analysis may list the lap distance among its channels.
    for (const auto& id : analysis->channels) EXPECT_NE(id, "lap.distance");
  }
}

}  // namespace
