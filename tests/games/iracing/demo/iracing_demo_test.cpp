// The demo image: its layout, its session info and the frame it reads back as.
#include <gtest/gtest.h>

#include <cmath>

#include "games/iracing/demo/iracing_demo_memory.h"
#include "games/iracing/iracing_frame.h"
#include "games/iracing/iracing_memory.h"
#include "support/game_frame_values.h"
#include "support/iracing_images.h"

namespace varnell_core::games::iracing {
namespace {

using demo::set_demo_iracing_var;

using varnell_test::i32_at;

// The parts must add up: 78 variable entries of 144 bytes from offset 112 end at 112 + 11,232 =
// 11,344, where the session text starts. Its area ends at 13,104, and the 2,140 bytes of values
// from there give the size of 15,244.
TEST(BuildDemoIracingMemory, Layout) {
  const auto image = varnell_test::demo_iracing_image(120);
  ASSERT_EQ(image.size(), 15'244u);
  const std::int32_t header[] = {2, 1, 60, 1, 1'753, 11'344, 78, 112, 1, 2'140};
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(i32_at(image, 4 * i), header[i]) << "field " << i;
  // Buffer descriptors take 16 bytes each from offset 48. The first holds the tick and, at 52, the
  // offset of the values; the other three stay zero because the image has one buffer.
  EXPECT_EQ(i32_at(image, 48), 120) << "the tick is the step";
  EXPECT_EQ(i32_at(image, 52), 13'104);
  for (std::size_t at = 64; at < 112; ++at) EXPECT_EQ(image[at], 0) << "descriptors 1-3 zero";

  // From here on the image goes through the reader used for real memory, so the builder and the
  // reader have to agree on the layout.
  const auto s = read_iracing_snapshot(image);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->vars.size(), 78u);
  EXPECT_EQ(s->buffer.size(), 2'140u);
  struct Offset {
    const char* name;
    std::uint64_t offset;
  };
  // Spot checks across the buffer; one variable inserted or resized shifts those behind it. The
  // last one ends at 2,136 + 4 = 2,140, the buffer's size.
  for (const Offset& o :
       {Offset{"SessionTime", 0}, Offset{"YawNorth", 8}, Offset{"SessionTimeRemain", 128},
        Offset{"CarIdxPosition", 164}, Offset{"CarIdxOnPitRoad", 1'956}, Offset{"LatAccel", 2'024},
        Offset{"TrackTempCrew", 2'136}})
    EXPECT_EQ(s->vars.at(o.name).offset, o.offset) << o.name;
  EXPECT_EQ(s->vars.at("CarIdxF2Time").count, 64u);
  EXPECT_EQ(s->vars.at("SessionTimeRemain").var_type, 5);
  const IracingSessionInfo info = parse_iracing_session_info(s->session_info);
  EXPECT_EQ(info.track_length_m, 4'020);
  EXPECT_EQ(info.fuel_capacity_l, 60);
  EXPECT_EQ(info.red_line_rpm, 7'800);
  EXPECT_EQ(info.driver_car_idx, 3);
  EXPECT_EQ(info.player_car_name, "Demo GT3");
  EXPECT_EQ(info.drivers.size(), 12u);
  EXPECT_EQ(info.sessions, (std::vector<IracingSession>{{0, "Race"}}));
  // Starts behind the text that was read back, so leftover bytes after it would be found. The
  // fatal check stops at the first one.
  for (std::size_t at = 11'344 + s->session_info.size(); at < 13'104; ++at)
    ASSERT_EQ(image[at], 0) << "the rest of the area is zero";
}

TEST(BuildDemoIracingMemory, Frame) {
  const auto s = read_iracing_snapshot(varnell_test::demo_iracing_image(120));
  ASSERT_TRUE(s);
  const GameFrame f =
      parse_iracing_memory(s->vars, s->buffer, parse_iracing_session_info(s->session_info));
  EXPECT_EQ(f.meta, (std::vector<TextChannel>{{"session.type", "race"},
                                              {"vehicle.carName", "Demo GT3"},
                                              {"vehicle.class", "GT3"},
                                              {"session.trackName", "Demo Raceway — Grand Prix"}}));
  EXPECT_EQ(varnell_test::value(f, "race.carCount"), 12);
  EXPECT_EQ(varnell_test::value(f, "fuel.capacity"), 60);
  // Lower than the 7,800 red line of the session info, so the alert does not come from that
  // fallback.
  EXPECT_EQ(varnell_test::value(f, "engine.alertRpmMax"), 7'400);
  ASSERT_TRUE(f.standings);
  ASSERT_EQ(f.standings->size(), 12u);
  // The player is car 3 in position 4. At 1.7 s per place the gap to the leader is 3 × 1,700 =
  // 5,100 ms, and each neighbour is 1,700 ms away.
  const auto& me = (*f.standings)[3];
  EXPECT_TRUE(me.player);
  EXPECT_EQ(me.position, 4u);
  EXPECT_EQ(me.name, "Demo Driver");
  EXPECT_EQ(me.gapMs, 5'100);
  EXPECT_EQ(varnell_test::value(f, "race.gapLeader"), 5'100);
  EXPECT_EQ(varnell_test::value(f, "race.gapAhead"), 1'700);
  EXPECT_EQ(varnell_test::value(f, "race.gapBehind"), 1'700);
  EXPECT_TRUE((*f.standings)[9].inPit);
  EXPECT_EQ((*f.standings)[8].laps, 6u);
  // The class is left out of the rows when the whole field shares it, although vehicle.class above
  // still names it.
  EXPECT_FALSE((*f.standings)[0].class_) << "one class";
  EXPECT_EQ(f.input.car_code, 3);
  EXPECT_TRUE(f.input.on_track);
  EXPECT_EQ(varnell_test::value(f, "weather.trackWetness"), 0);
  EXPECT_NEAR(varnell_test::value(f, "tyres.fl.wear"), 10, 1e-4);
  EXPECT_EQ(varnell_test::value(f, "timing.totalLaps"), 25);
  EXPECT_EQ(varnell_test::value(f, "session.flag"), 1);
}

// Values are given as doubles and must fit the variable's own type: 1e12 saturates at the largest
// 32-bit integer, -3 becomes 0 in an unsigned bit field, 300 becomes 255 in a byte, and NaN
// becomes 0. An unknown name leaves the image readable.
TEST(SetDemoIracingVar, ConvertsByType) {
  auto image = varnell_test::demo_iracing_image();
  set_demo_iracing_var(image, "Gear", 1e12);
  set_demo_iracing_var(image, "SessionFlags", -3);
  set_demo_iracing_var(image, "CarIdxOnPitRoad", 300, 63);
  set_demo_iracing_var(image, "CarIdxOnPitRoad", 1, 64);  // beyond the count: nothing
  set_demo_iracing_var(image, "Unknown", 1);
  set_demo_iracing_var(image, "TrackWetness", NAN);
  const auto s = read_iracing_snapshot(image);
  ASSERT_TRUE(s);
  EXPECT_EQ(iracing_var_value(s->vars, s->buffer, "Gear"), 2'147'483'647);
  EXPECT_EQ(iracing_var_value(s->vars, s->buffer, "SessionFlags"), 0);
  EXPECT_EQ(iracing_var_value(s->vars, s->buffer, "CarIdxOnPitRoad", 63), 255);
  EXPECT_EQ(iracing_var_value(s->vars, s->buffer, "TrackWetness"), 0);
  // 100 bytes end before offset 112, where the variable entries begin, so there is nothing to look
  // the name up in.
  std::vector<std::uint8_t> small(100, 0);
  set_demo_iracing_var(small, "Gear", 1);  // too short: nothing written, no crash
  EXPECT_EQ(small, std::vector<std::uint8_t>(100, 0));
}

}  // namespace
}  // namespace varnell_core::games::iracing
