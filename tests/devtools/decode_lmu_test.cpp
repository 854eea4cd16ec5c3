// decode lmu: block copies, and the rFactor 2 plugin pair behind --rf2, end to end.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "json/json.h"
#include "support/byte_text.h"
#include "support/lmu_images.h"
#include "support/paths.h"
#include "support/run_command.h"

namespace {

using varnell_test::run_devtools;

using varnell_test::as_text;

// The parts of a frame both forms must agree on.
void expect_demo_frame(const nlohmann::json& frame) {
  // Called for the block form and for the plugin pair, so a value belongs here only if both give
  // it. Values that are checked for one form stay in that form's test.
  EXPECT_EQ(frame.at("frame").size(), 258u);
  EXPECT_EQ(frame.at("frame").at("car.brakeBias"), 54.0);
  EXPECT_EQ(frame.at("frame").at("race.position"), 2.0);
  EXPECT_EQ(frame.at("frame").at("race.gapBehind"), 900.0);
  // The channel must be listed with a null value; a missing key would make at() throw.
  EXPECT_TRUE(frame.at("frame").at("timing.totalLaps").is_null());
  EXPECT_EQ(frame.at("input").at("car_code"), 42);
  EXPECT_EQ(frame.at("input").at("on_track"), true);
  EXPECT_EQ(frame.at("meta").at(0), nlohmann::json::array({"tyres.compound", "Medium"}));
  EXPECT_EQ(frame.at("meta").at(3),
            nlohmann::json::array({"session.trackName", "Circuit de la Sarthe"}));
  // A failed ASSERT returns from this helper only. The calling test goes on with its own checks
  // and is still marked as failed.
  ASSERT_EQ(frame.at("standings").size(), 2u);
  EXPECT_EQ(frame.at("standings").at(1).at("name"), "Demo Driver");
  EXPECT_EQ(frame.at("standings").at(1).at("player"), true);
}

TEST(DevtoolsDecodeLmu, BlockFiles) {
  varnell_test::TempDir dir;
  auto block = varnell_test::demo_lmu_block();
  // Written before the ready byte is cleared on the next line, so block.bin holds the ready state
  // and unready.bin differs from it in that one byte.
  varnell_test::write_file(dir / "block.bin", as_text(block));
  block[varnell_core::games::lmu::block::kReady] = 0;  // refused by the reader: no frame
  varnell_test::write_file(dir / "unready.bin", as_text(block));
  varnell_test::write_file(dir / "short.bin", "LMU");

  // The unready copy goes first, so the good one is input 1. A frame from 1 shows both that the
  // refused copy keeps its number and that it does not hinder the next.
  auto result = run_devtools({"decode", "lmu", (dir / "unready.bin").string(),
                              (dir / "block.bin").string(), (dir / "short.bin").string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  auto answer = nlohmann::json::parse(result.out);
  EXPECT_EQ(answer.at("game"), "lmu");
  EXPECT_EQ(answer.at("inputs"), 3);
  ASSERT_EQ(answer.at("frames").size(), 1u);
  EXPECT_EQ(answer.at("frames")[0].at("from"), 1);
  expect_demo_frame(answer.at("frames")[0]);
  EXPECT_EQ(answer.at("frames")[0].at("frame").at("delta.game"), 310.0);

  result = run_devtools({"decode", "lmu", (dir / "unready.bin").string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // A run whose only input is refused still succeeds, with the input counted and an empty list of
  // frames.
  EXPECT_EQ(result.out, "{\"game\":\"lmu\",\"inputs\":1,\"frames\":[]}\n");
}

TEST(DevtoolsDecodeLmu, PluginPairFiles) {
  varnell_test::TempDir dir;
  const auto pair = varnell_test::demo_rf2_pair();
  varnell_test::write_file(dir / "telemetry.bin", as_text(pair.telemetry));
  varnell_test::write_file(dir / "scoring.bin", as_text(pair.scoring));
  // Keeps the first 1000 bytes of the scoring copy; the telemetry copy that goes with it stays
  // whole.
  varnell_test::write_file(dir / "scoring-cut.bin", as_text(pair.scoring).substr(0, 1'000));

  // Each pair is telemetry first, then scoring. The second pair uses the same telemetry, so the
  // cut scoring copy is the only difference between them.
  auto result = run_devtools({"decode", "lmu", "--rf2", (dir / "telemetry.bin").string(),
                              (dir / "scoring.bin").string(), (dir / "telemetry.bin").string(),
                              (dir / "scoring-cut.bin").string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  auto answer = nlohmann::json::parse(result.out);
  EXPECT_EQ(answer.at("inputs"), 2) << "two pairs";
  ASSERT_EQ(answer.at("frames").size(), 1u) << "the cut scoring copy gives no frame";
  // Here the origin counts pairs, not files, so the first pair is 0.
  EXPECT_EQ(answer.at("frames")[0].at("from"), 0);
  expect_demo_frame(answer.at("frames")[0]);

  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string err;  // expected start of stderr
  };
  // The number of copies is checked apart from their content: one copy is an odd pair, while two
  // copies with a missing file get as far as reading and name that file. Giving --rf2 to f1, or
  // giving it twice, is a usage error with exit code 2.
  const std::vector<Case> cases = {
      {{"decode", "lmu", "--rf2", (dir / "telemetry.bin").string()},
       1,
       "error: --rf2 takes its copies in pairs, 1 given"},
      {{"decode", "lmu", "--rf2", (dir / "telemetry.bin").string(), "/nonexistent/scoring.bin"},
       1,
       "error: cannot read file: /nonexistent/scoring.bin"},
      {{"decode", "f1", "--rf2", (dir / "telemetry.bin").string()},
       2,
       "usage: varnell-devtools decode GAME"},
      {{"decode", "lmu", "--rf2", "--rf2"}, 2, "usage: varnell-devtools decode GAME"},
  };
  for (const Case& c : cases) {
    result = run_devtools(c.args);
    EXPECT_EQ(result.exit_code, c.exit_code) << c.err;
    // Only the start is compared, since the usage text continues after the expected words.
    EXPECT_EQ(result.err.substr(0, c.err.size()), c.err) << result.err;
    EXPECT_TRUE(result.out.empty()) << result.out;
  }
}

}  // namespace
