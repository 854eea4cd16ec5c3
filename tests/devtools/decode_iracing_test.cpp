// decode iracing: memory images of consecutive demo steps through the live poll.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "json/json.h"
#include "support/byte_text.h"
#include "support/iracing_images.h"
#include "support/paths.h"
#include "support/run_command.h"

namespace {

using varnell_test::run_devtools;

using varnell_test::as_text;

TEST(DevtoolsDecodeIracing, ConsecutiveDemoImages) {
  varnell_test::TempDir dir;
  varnell_test::write_file(dir / "step100.bin", as_text(varnell_test::demo_iracing_image(100)));
  varnell_test::write_file(dir / "step101.bin", as_text(varnell_test::demo_iracing_image(101)));
  auto off = varnell_test::demo_iracing_image(102);
  // This is the image of step 102 with its status cleared. It would be a new tick after 101, so a
  // missing frame can only be due to the status.
  varnell_test::put_i32(off, varnell_test::iracing_header::kStatus, 0);
  varnell_test::write_file(dir / "off.bin", as_text(off));
  // Five bytes, far too few for a header: the run must pass over the image and not fail.
  varnell_test::write_file(dir / "short.bin", "IRSDK");

  // The order matters: step 101 is given twice in a row, so its second copy brings no new tick.
  // The two images that give no frame for other reasons come last.
  const auto result = run_devtools({"decode", "iracing", (dir / "step100.bin").string(),
                                    (dir / "step101.bin").string(), (dir / "step101.bin").string(),
                                    (dir / "off.bin").string(), (dir / "short.bin").string()});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto answer = nlohmann::json::parse(result.out);
  EXPECT_EQ(answer.at("game"), "iracing");
  // Images without a frame still count as inputs: five given, two decoded.
  EXPECT_EQ(answer.at("inputs"), 5);
  const auto& frames = answer.at("frames");
  ASSERT_EQ(frames.size(), 2u) << "the repeated tick, the disconnected and the short image "
                                  "give no frame";
  EXPECT_EQ(frames[0].at("from"), 0);
  EXPECT_EQ(frames[1].at("from"), 1);
  // The time follows from the step number at 60 steps a second: 101 * 1000 / 60 is about 1683.33
  // ms.
  EXPECT_NEAR(frames[1].at("game_time_ms").get<double>(), 101 * 1000.0 / 60, 1e-6);
  const auto& frame = frames[1];
  EXPECT_EQ(frame.at("frame").size(), 258u);
  EXPECT_EQ(frame.at("frame").at("race.gapLeader"), 5'100.0);
  EXPECT_EQ(frame.at("frame").at("fuel.capacity"), 60.0);
  EXPECT_EQ(frame.at("input").at("car_code"), 3);
  EXPECT_EQ(frame.at("meta").at(3),
            nlohmann::json::array({"session.trackName", "Demo Raceway — Grand Prix"}));
  // Fatal, as the player's row is read by index right after; rows count from zero, so 3 is the
  // fourth car.
  ASSERT_EQ(frame.at("standings").size(), 12u);
  EXPECT_EQ(frame.at("standings").at(3).at("name"), "Demo Driver");
  EXPECT_EQ(frame.at("standings").at(3).at("player"), true);
}

}  // namespace
