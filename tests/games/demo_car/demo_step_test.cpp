/*
 * Checks the simulated drive that feeds the game demos. Each call of next() moves the stepper on
 * by 1/60 second and returns a snapshot, while demo_step_at(n) gives the snapshot of step n
 * without a stepper at hand.
 */
#include "games/demo_car/demo_step.h"

#include <gtest/gtest.h>

namespace varnell_core::games::demo_car {
namespace {

TEST(DemoStepper, CountsStepsAndTime) {
  DemoStepper stepper;
  DemoStep step;
  for (int i = 0; i < 60; ++i) step = stepper.next();
  EXPECT_EQ(step.step, 60u);
  EXPECT_EQ(stepper.step(), 60u);
  EXPECT_DOUBLE_EQ(step.elapsed_ms, 1000);
  EXPECT_DOUBLE_EQ(step.lap_length_m, stepper.state().length);
  EXPECT_DOUBLE_EQ(step.lap_distance_m, stepper.state().distance);
  EXPECT_GT(step.lap_distance_m, 0);
  EXPECT_LT(step.lap_distance_m, step.lap_length_m);
  EXPECT_EQ(step.car.type, gt7::protocol::raw::PacketType::C) << "the layout-C circuit";
  EXPECT_EQ(step.car.packet_id, 60);
}

TEST(DemoStepper, StepAtMatchesTheStepper) {
  DemoStepper stepper;
  DemoStep third;
  for (int i = 0; i < 3; ++i) third = stepper.next();
  // Exact equality is meant here: step 3 must come out the same whether reached by hand or asked
  // for directly, so a step depends on its number alone.
  const DemoStep again = demo_step_at(3);
  EXPECT_EQ(again.step, 3u);
  EXPECT_EQ(again.car, third.car);
  EXPECT_EQ(again.lap_distance_m, third.lap_distance_m);
}

TEST(DemoStepper, CurrentLapTimeWhileALapRuns) {
  DemoStep step = demo_step_at(30);
  ASSERT_TRUE(step.car.c);
  EXPECT_EQ(demo_current_lap_ms(step.car), static_cast<double>(step.car.c->lap_time_ms));
  // Thirty steps are 500 ms, so the running lap time must be past 400.
  EXPECT_GT(*demo_current_lap_ms(step.car), 400);
  // The lap time lives in the optional part c; without it there is no value. A lap count of 0
  // gives none either, even with c present.
  step.car.c.reset();
  EXPECT_FALSE(demo_current_lap_ms(step.car));
  step = demo_step_at(1);
  step.car.lap_count = 0;
  EXPECT_FALSE(demo_current_lap_ms(step.car));
}

}  // namespace
}  // namespace varnell_core::games::demo_car
