/*
 * Runs the demo command and reads its plain text report with searches and regular expressions. The
 * first test drives three laps and compares the counts of datagrams and frames with each other, so
 * it does not depend on how many datagrams a lap takes. The second limits the run by packets
 * instead and picks another layout, and the last checks that bad arguments lead to the usage text
 * and exit code 2.
 */
#include <gtest/gtest.h>

#include <regex>

#include "support/run_command.h"

namespace {

using varnell_test::run_devtools;

TEST(DevtoolsDemo, ThreeLapsThroughTheLivePath) {
  const auto result = run_devtools({"demo", "--laps", "3"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::string& out = result.out;
  EXPECT_NE(out.find("layout C"), std::string::npos) << out;
  EXPECT_NE(out.find("laps completed: 3\n"), std::string::npos) << out;
  // Matches lines such as "  lap 1: 1:05.250"; the groups are lap, minutes, seconds and
  // milliseconds.
  const std::regex lap(R"(  lap (\d): (\d+):(\d\d)\.(\d{3})\n)");
  int laps = 0;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), lap); it != std::sregex_iterator();
       ++it) {
    ++laps;
    // Laps must be listed in order from 1 without gaps, since the counter rises by one a match.
    EXPECT_EQ(std::stoi((*it)[1]), laps);
    const int seconds = std::stoi((*it)[2]) * 60 + std::stoi((*it)[3]);
    EXPECT_GT(seconds, 30);
    EXPECT_LT(seconds, 120);
  }
  EXPECT_EQ(laps, 3);
  // Every datagram of the default layout became a frame.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(datagrams: (\d+)\n  368 bytes: (\d+)\n)")));
  EXPECT_EQ(m[1], m[2]);
  // Copied to a string because the next search overwrites m.
  const std::string datagrams = m[1];
  ASSERT_TRUE(std::regex_search(out, m, std::regex(R"(frames: (\d+) \(rejected 0, dropped 0\))")));
  EXPECT_EQ(m[1], datagrams);
  EXPECT_NE(out.find("timing.lapCount"), std::string::npos);
}

TEST(DevtoolsDemo, PacketCountAndLayout) {
  const auto result = run_devtools({"demo", "--layout", "A", "--packets", "120"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.find("datagrams: 120\n  296 bytes: 120\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("frames: 120 "), std::string::npos);
  // 120 packets are too few to finish a lap, so the limit by packets ends the run first.
  EXPECT_NE(result.out.find("laps completed: 0"), std::string::npos);
  // Layout A carries no surfaces.
  EXPECT_NE(result.out.find(std::string("surface.fl") + std::string(20, ' ') + " absent"),
            std::string::npos)
      << result.out;
}

TEST(DevtoolsDemo, BadArgumentsExitTwo) {
  // Covers an unknown layout, zero laps, a number with trailing text, laps and packets given
  // together, a missing value and an unknown option.
  const std::vector<std::vector<std::string>> cases = {
      {"demo", "--layout", "~"}, {"demo", "--laps", "0"},
      {"demo", "--laps", "3x"},  {"demo", "--laps", "2", "--packets", "5"},
      {"demo", "--packets"},     {"demo", "--speed", "2"},
  };
  for (const auto& args : cases) {
    const auto result = run_devtools(args);
    EXPECT_EQ(result.exit_code, 2) << args.back();
    EXPECT_NE(result.err.find("usage: varnell-devtools demo"), std::string::npos);
  }
}

}  // namespace
