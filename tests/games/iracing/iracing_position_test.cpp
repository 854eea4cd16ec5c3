// The dead-reckoned position: started at the start line, suspended by gaps and jumps.
#include "games/iracing/iracing_position.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "games/iracing/iracing_frame.h"
#include "support/game_frame_values.h"
#include "support/iracing_images.h"

namespace varnell_core::games::iracing {
namespace {

constexpr double kStep = 1.0 / 60;

// Samples at 1/60 s from t0, the lap fraction from `pct` by `dpct` per sample, 60 m/s at yaw
// 0 (along z): the positions given.
struct Samples {
  // The estimator keeps the previous sample and whether it is active, so each Samples object is
  // one independent drive and a test starts over by making a new one.
  IracingPositionEstimator e;
  double t = 10;
  std::optional<std::pair<double, double>> step(double pct, double dt = kStep) {
    // The clock moves before the call, so the first sample is at 10 s plus dt, and a test stages a
    // time gap just by passing a larger dt.
    t += dt;
    return step_iracing_position(e, t, 0, 60, 0, pct, true);
  }
};

TEST(StepIracingPosition, StartsAtTheLineAndIntegrates) {
  Samples r;
  EXPECT_FALSE(r.step(0.95)) << "the first sample has no predecessor";
  EXPECT_FALSE(r.step(0.97)) << "not active before a crossing";
  // The fraction falls from 0.97 to 0.02, which is read as passing the line. That sample becomes
  // the origin, and distance is added from the next one on.
  EXPECT_EQ(r.step(0.02), (std::pair{0.0, 0.0})) << "0.97 to 0.02 crosses the line";
  const auto p = r.step(0.03);
  ASSERT_TRUE(p);
  EXPECT_DOUBLE_EQ(p->first, 0);
  EXPECT_NEAR(p->second, 1, 1e-9) << "60 m/s for 1/60 s along yaw 0";

  // The same start at a quarter turn, called directly because Samples fixes the yaw at 0. After
  // the crossing at 0.1 s, 10 m/s for 0.1 s makes 1 m, now in the first coordinate.
  IracingPositionEstimator e;
  step_iracing_position(e, 0, std::numbers::pi / 2, 10, 0, 0.95, true);
  step_iracing_position(e, 0.1, std::numbers::pi / 2, 10, 0, 0.01, true);
  const auto q = step_iracing_position(e, 0.2, std::numbers::pi / 2, 10, 0, 0.02, true);
  ASSERT_TRUE(q);
  EXPECT_NEAR(q->first, 1, 1e-12) << "yaw pi/2 points along x";
  EXPECT_NEAR(q->second, 0, 1e-12);
}

TEST(StepIracingPosition, GapsAndJumpsSuspend) {
  Samples r;
  r.step(0.95);
  ASSERT_TRUE(r.step(0.02));
  // The fraction moves by an ordinary 0.01 here, so it is the time gap alone that stops the
  // position.
  EXPECT_FALSE(r.step(0.03, 0.6)) << "a 0.6 s gap stops it";
  EXPECT_FALSE(r.step(0.04)) << "until the next crossing";

  Samples j;
  j.step(0.95);
  ASSERT_TRUE(j.step(0.02));
  // The time step is normal here and only the fraction leaps, from 0.02 to 0.08.
  EXPECT_FALSE(j.step(0.08)) << "a jump of 0.06 stops it";
  EXPECT_FALSE(j.step(0.09));

  Samples off;
  off.step(0.95);
  ASSERT_TRUE(off.step(0.02));
  // Samples passes true for the last argument, so the off-track sample needs a direct call.
  EXPECT_FALSE(step_iracing_position(off.e, off.t + kStep, 0, 60, 0, 0.03, false));
  EXPECT_FALSE(off.e.has_prev) << "off track forgets the sample";
  // A NaN velocity and a lap fraction above 1 are unusable samples: they give no position and
  // leave the estimator inactive.
  EXPECT_FALSE(step_iracing_position(off.e, off.t, 0, NAN, 0, 0.03, true));
  EXPECT_FALSE(step_iracing_position(off.e, off.t, 0, 60, 0, 1.5, true));
  EXPECT_FALSE(off.e.active);
}

TEST(EstimateIracingPosition, WritesTheFrame) {
  using varnell_test::IracingBuffer;
  IracingBuffer b;
  b.add("SessionTime", IracingVarType::Double, 0)
      .f("YawNorth", 0)
      .f("VelocityX", 30)
      .f("VelocityY", 0)
      .f("LapDistPct", 0.95)
      .add("IsOnTrack", IracingVarType::Bool, 1);
  IracingPositionEstimator e;
  GameFrame f = parse_iracing_memory(b.vars(), b.bytes(), {});
  estimate_iracing_position(e, b.vars(), b.bytes(), f);
  // The first sample has no predecessor, so the frame stays without a position and its channels
  // stay NaN.
  EXPECT_FALSE(f.input.position);
  EXPECT_TRUE(std::isnan(varnell_test::value(f, "motion.position.x")));
  // From 0.95 to 0.01 crosses the line at 0.1 s, which sets the origin for the sample after it.
  b.set("SessionTime", 0.1).set("LapDistPct", 0.01);
  estimate_iracing_position(e, b.vars(), b.bytes(), f);
  b.set("SessionTime", 0.2).set("LapDistPct", 0.02);
  // The frame is parsed afresh, so the position checked below can only come from the last
  // estimate: 30 m/s for 0.1 s gives 3 m along z.
  f = parse_iracing_memory(b.vars(), b.bytes(), {});
  estimate_iracing_position(e, b.vars(), b.bytes(), f);
  ASSERT_TRUE(f.input.position);
  EXPECT_FLOAT_EQ((*f.input.position)[2], 3);
  // The estimate covers x and z only; the height channel is filled with 0 and not left NaN.
  EXPECT_EQ(varnell_test::value(f, "motion.position.y"), 0);
  EXPECT_DOUBLE_EQ(varnell_test::value(f, "motion.position.z"), 3);
}

}  // namespace
}  // namespace varnell_core::games::iracing
