// The demo block read back through the block reader and the parser, as the demo mode does.
#include <gtest/gtest.h>

#include <cmath>

#include "games/demo_car/demo_drivers.h"
#include "games/lmu/demo/lmu_demo_block.h"
#include "games/lmu/lmu_memory.h"
#include "normalized/channel_ids.h"

namespace varnell_core::games::lmu {
namespace {

using demo::build_demo_lmu_block;
using demo::kDemoLmuPlayerId;

using normalized::channel_index;

TEST(LmuDemo, BlockReadBack) {
  // A fixed step makes the whole block repeatable. Values that depend on the demo car are compared
  // with this step, the others with constants.
  const demo_car::DemoStep step = demo_car::demo_step_at(600);
  const std::vector<std::uint8_t> block = build_demo_lmu_block(step);
  // The local variable does not get in the way of block::kSize, because a name before :: is looked
  // up among namespaces and types only.
  ASSERT_EQ(block.size(), block::kSize);
  const auto record = read_lmu_block(block);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->game_version, 14'000);
  const GameFrame f = parse_lmu_memory(*record);

  ASSERT_TRUE(f.standings);
  ASSERT_EQ(f.standings->size(), 2u);
  // The standings are in race order, so the leader comes first and the player second.
  const model::CarStanding& leader = (*f.standings)[0];
  const model::CarStanding& player = (*f.standings)[1];
  EXPECT_EQ(leader.position, 1u);
  EXPECT_EQ(leader.name, demo_car::kDemoDriverNames[0]);
  EXPECT_EQ(leader.gapMs, 0.0);
  EXPECT_EQ(leader.bestLapMs, 211'400);
  EXPECT_EQ(leader.lastLapMs, 212'000);
  EXPECT_FALSE(leader.team);
  EXPECT_EQ(player.position, 2u);
  EXPECT_EQ(player.name, "Demo Driver");
  EXPECT_EQ(player.team, "Demo Hypercar");
  // The car directly ahead of the player is the leader, so the gap to the leader and the interval
  // are the same 1'400 ms.
  EXPECT_EQ(player.gapMs, 1'400);
  EXPECT_EQ(player.intervalMs, 1'400);
  EXPECT_EQ(player.pitStops, 1u);
  EXPECT_TRUE(player.player);
  EXPECT_FALSE(leader.class_ || player.class_) << "one class: no classes";
  // Both optionals are checked before they are dereferenced below; an ASSERT ends the test here
  // instead of reading an empty one.
  ASSERT_TRUE(leader.x && player.lapFraction);
  // The leader is placed 3 m along x from the demo car.
  EXPECT_FLOAT_EQ(*leader.x, step.car.position[0] + 3.0F);
  EXPECT_FLOAT_EQ(*player.lapFraction, static_cast<float>(step.lap_distance_m / step.lap_length_m));

  const std::vector<TextChannel> texts = {{"tyres.compound", "Medium"},
                                          {"vehicle.carName", "Demo Hypercar"},
                                          {"vehicle.class", "Hypercar"},
                                          {"session.trackName", "Circuit de la Sarthe"}};
  // Comparing whole vectors also fixes the order and rules out extra text channels. The player's
  // class is given here even though the standings carry none.
  EXPECT_EQ(f.meta, texts);

  const auto v = [&f](std::size_t index) { return f.values[index]; };
  EXPECT_EQ(v(channel_index("car.brakeBias")), 54.0);
  // A small tolerance is used where a value may pick up rounding on its way through the block and
  // the parser.
  EXPECT_NEAR(v(channel_index("delta.game")), 310, 1e-9);
  EXPECT_NEAR(v(channel_index("hybrid.battery")), 62, 1e-4);
  EXPECT_EQ(v(channel_index("race.gapAhead")), 1'400);
  EXPECT_EQ(v(channel_index("race.gapBehind")), 900);
  EXPECT_EQ(v(channel_index("car.tcLevel")), 4);
  EXPECT_EQ(v(channel_index("car.absLevel")), 2);
  EXPECT_EQ(v(channel_index("car.engineMap")), 3);
  EXPECT_NEAR(v(channel_index("weather.trackWetness")), 10, 1e-9);
  EXPECT_EQ(v(channel_index("weather.rain")), 0);
  EXPECT_EQ(v(channel_index("session.timeRemaining")), 3'600'000);
  // A channel without a value is NaN, whereas the total_laps input below says the same with 0.
  EXPECT_TRUE(std::isnan(v(channel_index("timing.totalLaps"))));
  EXPECT_EQ(v(channel_index("race.position")), 2);
  // The count is 3 while the standings hold two cars, so neither number can stand in for the
  // other.
  EXPECT_EQ(v(channel_index("race.carCount")), 3);
  EXPECT_EQ(v(channel_index("session.flag")), 1);
  EXPECT_EQ(v(channel_index("session.airTemperature")), 19);
  EXPECT_EQ(v(channel_index("motion.gLateral")), 1);
  EXPECT_EQ(v(channel_index("motion.gLongitudinal")), -0.5);
  EXPECT_NEAR(v(channel_index("vehicle.speed")), step.car.speed, 1e-4);
  EXPECT_EQ(v(channel_index("engine.rpm")), step.car.engine_rpm);
  // Only the low four bits of the demo car's gear byte are the gear: 0x35 would compare as 5.
  EXPECT_EQ(v(channel_index("transmission.gear")), step.car.gear & 0x0F);
  EXPECT_NEAR(v(channel_index("brakes.fl.temperature")), 600, 1e-9);
  EXPECT_NEAR(v(channel_index("tyres.rr.wear")), 5, 1e-9);
  EXPECT_EQ(v(channel_index("tyres.fl.radius")), 0.34);
  EXPECT_EQ(v(channel_index("tyres.fr.pressure")), 165);
  EXPECT_NEAR(v(channel_index("tyres.rl.temperature")), step.car.tyre_temp[2], 1e-4);
  EXPECT_EQ(v(channel_index("wheels.fl.angularVelocity")), step.car.wheel_angular_velocity[0]);
  EXPECT_EQ(v(channel_index("flags.pitLimiter")), 0);
  EXPECT_EQ(v(channel_index("flags.inPitLane")), 0);

  EXPECT_TRUE(f.input.on_track);
  EXPECT_FALSE(f.input.paused);
  EXPECT_EQ(f.input.car_code, kDemoLmuPlayerId);
  EXPECT_EQ(f.input.total_laps, 0);
  // Laps completed are the demo lap less one, not below 0, and the current lap is one more. Demo
  // laps 0 and 1 both give 1, and lap 5 gives 5.
  EXPECT_EQ(f.input.lap_count, std::max(step.car.lap_count - 1, 0) + 1);
  // A demo car without a finished lap has no positive time, which the frame reports as -1.
  EXPECT_EQ(f.input.last_lap_ms, step.car.last_lap_ms > 0 ? step.car.last_lap_ms : -1);
  EXPECT_EQ(f.input.game_delta_ms, v(channel_index("delta.game")));
  ASSERT_TRUE(f.input.position);
  EXPECT_EQ((*f.input.position)[2], step.car.position[2]);
  ASSERT_TRUE(f.game_time_ms);
  EXPECT_NEAR(*f.game_time_ms, step.elapsed_ms, 1e-6);
  // The running lap time is the demo car's.
  ASSERT_TRUE(f.input.current_lap_ms && demo_car::demo_current_lap_ms(step.car));
  EXPECT_NEAR(*f.input.current_lap_ms, *demo_car::demo_current_lap_ms(step.car), 1e-6);
}

// The single step above checks values; this run checks that the block stays readable as the demo
// moves on, with the same stepper carried through 240 steps.
TEST(LmuDemo, EveryStepReadsBack) {
  demo_car::DemoStepper stepper;
  for (int i = 0; i < 240; ++i) {
    const demo_car::DemoStep step = stepper.next();
    const auto record = read_lmu_block(build_demo_lmu_block(step));
    // An ASSERT stops at the first unreadable step and prints its number, and it also protects the
    // dereference that follows.
    ASSERT_TRUE(record) << step.step;
    const GameFrame f = parse_lmu_memory(*record);
    ASSERT_TRUE(f.standings) << step.step;
    EXPECT_EQ(f.standings->size(), 2u);
    // Laps count from 1, even on steps where the demo car has not finished one.
    EXPECT_GE(f.input.lap_count, 1);
  }
}

}  // namespace
}  // namespace varnell_core::games::lmu
