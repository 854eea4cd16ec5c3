/*
 * Checks compute_derived_channels, which takes a frame of channel values and a DerivedState and
 * fills the derived positions of that same frame in place. rolling builds a frame whose results
 * are easy to predict, a test changes a few inputs, run makes the call and at reads the outcome;
 * NaN stands for an absent value. The state carries what one frame cannot tell, such as G filters,
 * previous speeds and the pedal window, so tests of these feed frames in order into one state.
 */
#include "derived/derived_channels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "normalized/channel_ids.h"
#include "normalized/frame.h"

namespace varnell_core::derived {
namespace {

using model::EngineSettings;
using model::GSmoothing;
using normalized::channel_index;
using normalized::Values;

// At this step the ten-second pedal window holds 10 * 60 = 600 frames.
constexpr double kDt = 1.0 / 60;

// Returns a reference, so it serves for setting inputs and for reading results. The id must be a
// known channel, because the lookup result is dereferenced directly.
double& at(Values& v, std::string_view id) { return v[*normalized::find_channel(id)]; }

// A car driving straight at `speed` with rolling wheels, flat road.
Values rolling(double speed) {
  Values v = normalized::absent_values();
  at(v, "vehicle.speed") = speed;
  // The wheels lie next to each other in the order fl, fr, rl, rr, so the fl index plus w reaches
  // each one. Turning at speed / 0.3 with radius 0.3, a wheel moves as fast as the car and its
  // slip is 0.
  for (std::size_t w = 0; w < 4; ++w) {
    v[channel_index("wheels.fl.angularVelocity") + w] = speed / 0.3;
    v[channel_index("tyres.fl.radius") + w] = 0.3;
    v[channel_index("suspension.fl.height") + w] = 0.1;
    v[channel_index("surface.fl") + w] = 1;
  }
  at(v, "motion.velocity.x") = speed;
  at(v, "motion.velocity.y") = 0;
  at(v, "motion.velocity.z") = 0;
  at(v, "motion.angularVelocity.y") = 0;
  at(v, "road.planeX") = 0;
  at(v, "road.planeY") = 1;
  at(v, "road.planeZ") = 0;
  at(v, "inputs.throttle") = 50;
  at(v, "inputs.brake") = 0;
  return v;
}

// The default t stands still, so pedal durations advance just in tests that pass their own times.
void run(DerivedState& state, Values& v, const EngineSettings& settings = {}, double dt = kDt,
         double t = 1000, bool driving = true) {
  compute_derived_channels(state, v, dt, t, settings, driving);
}

TEST(DerivedChannels, WritesOnlyItsPositions) {
  // These are raw channel positions, six single ones and the run from 126 to 153, so the list has
  // to follow when channels are added or moved.
  std::set<std::size_t> written = {22, 75, 109, 157, 158, 177};
  for (std::size_t i = 126; i <= 153; ++i) written.insert(i);
  Values v;
  // A finite filler makes a stray write visible by plain comparison, which NaN could not, since it
  // equals nothing.
  v.fill(7.0);
  DerivedState state;
  run(state, v);
  for (std::size_t i = 0; i < normalized::kChannelCount; ++i) {
    if (!written.count(i)) {
      ASSERT_EQ(v[i], 7.0) << i;
    }
  }
}

TEST(DerivedChannels, RpmRatioFuelPercentAndPowertrainHint) {
  struct Case {
    double rpm, rpm_max, level, capacity;
    double ratio, percent, hint;  // NaN = absent
  };
  // A maximum of 0 leaves the ratio absent instead of infinite. The hint follows the capacity:
  // above 0 gives 1, zero of either sign gives 2, and a negative or NaN capacity leaves it absent.
  const Case cases[] = {
      {7000, 8000, 25, 100, 0.875, 25, 1},    {7000, 0, 0, 0, NAN, NAN, 2},
      {7000, 8000, 10, -0.0, 0.875, NAN, 2},  {7000, NAN, 10, -5, NAN, NAN, NAN},
      {7000, 8000, 10, NAN, 0.875, NAN, NAN},
  };
  auto expect = [](double got, double want) {
    if (std::isnan(want))
      EXPECT_TRUE(std::isnan(got)) << got;
    else
      EXPECT_DOUBLE_EQ(got, want);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    Values v = rolling(20);
    at(v, "engine.rpm") = c.rpm;
    at(v, "engine.alertRpmMax") = c.rpm_max;
    at(v, "fuel.level") = c.level;
    at(v, "fuel.capacity") = c.capacity;
    DerivedState state;
    run(state, v);
    expect(at(v, "engine.rpmRatio"), c.ratio);
    expect(at(v, "fuel.percent"), c.percent);
    expect(at(v, "vehicle.powertrainHint"), c.hint);
  }
}

TEST(DerivedChannels, SlipDeadZoneAndClamps) {
  struct Case {
    const char* name;
    double car, wheel, dead_zone;
    double slip;  // NaN = absent
  };
  // Slip is wheel speed minus car speed, both without sign, divided by the larger of car speed and
  // dead zone. A car at 20 with wheels at 200 gives 180 / 20 = 9, which is cut to 5.
  const Case cases[] = {
      {"both inside the dead zone", 0.2, 0.3, 0.5, 0},
      {"wheel outside it", 0.2, 0.6, 0.5, (0.6 - 0.2) / 0.5},
      {"spinning ten times over clamps at 5", 20, 200, 3, 5},
      {"locked at speed", 20, 0, 3, -1},
      {"plain ratio", 20, 22, 3, 0.1},
      {"dead zone below 0.1 counts as 0.1", 0.05, 0.2, 0.0, (0.2 - 0.05) / 0.1},
      {"NaN dead zone counts as 0.1", 0.05, 0.2, NAN, (0.2 - 0.05) / 0.1},
      {"reversing uses the car's speed", -10, 10, 3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Values v = rolling(c.car);
    for (std::size_t w = 0; w < 4; ++w)
      v[channel_index("wheels.fl.angularVelocity") + w] = -c.wheel / 0.3;  // sign ignored
    EngineSettings settings;
    settings.slipDeadZoneMs = c.dead_zone;
    DerivedState state;
    run(state, v, settings);
    EXPECT_NEAR(at(v, "wheels.rr.linearSpeed"), c.wheel, 1e-12);
    EXPECT_NEAR(at(v, "tyres.fl.slip"), c.slip, 1e-12);
    EXPECT_NEAR(at(v, "tyres.slipAvg"), std::abs(c.slip), 1e-12);
  }
}

TEST(DerivedChannels, SlipAveragesAndAlerts) {
  Values v = rolling(20);
  const double radius = 0.3;
  const double wheels[4] = {20, 21, 24, 19};  // slips 0, 0.05, 0.2, -0.05
  for (std::size_t w = 0; w < 4; ++w)
    v[channel_index("wheels.fl.angularVelocity") + w] = wheels[w] / radius;
  DerivedState state;
  run(state, v);
  // Front, rear and side averages keep the sign, so the rear gives (0.2 - 0.05) / 2 = 0.075 and
  // left minus right gives (0 + 0.2) / 2 - (0.05 - 0.05) / 2 = 0.1. slipAvg takes absolute values:
  // (0 + 0.05 + 0.2 + 0.05) / 4 = 0.075.
  EXPECT_NEAR(at(v, "tyres.slipFrontAvg"), 0.025, 1e-12);
  EXPECT_NEAR(at(v, "tyres.slipRearAvg"), 0.075, 1e-12);
  EXPECT_NEAR(at(v, "tyres.slipLeftRightDiff"), 0.1 - 0.0, 1e-12);
  EXPECT_NEAR(at(v, "tyres.slipAvg"), 0.075, 1e-12);
  EXPECT_EQ(at(v, "alerts.wheelspin"), 1);  // 0.2 > 0.15
  EXPECT_EQ(at(v, "alerts.lockup"), 0);

  struct Case {
    const char* name;
    double speed, brake, locked_wheel;
    double lockup;
  };
  // A lockup needs firm braking, enough speed and a slip below the limit at once. With the car at
  // 20, a wheel at 10 slips by -0.5 and alerts, while one at 17 slips by -0.15 and does not.
  const Case cases[] = {
      {"braking with a locking wheel", 20, 50, 10, 1},
      {"brake only 10 %", 20, 10, 10, 0},
      {"below the dead zone speed", 2.5, 50, 0, 0},
      {"slip not below the threshold", 20, 50, 17, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Values lv = rolling(c.speed);
    at(lv, "inputs.brake") = c.brake;
    at(lv, "wheels.fl.angularVelocity") = c.locked_wheel / radius;
    DerivedState s;
    run(s, lv);
    EXPECT_EQ(at(lv, "alerts.lockup"), c.lockup);
  }
}

TEST(DerivedChannels, MissingRadiusMakesSlipAndItsSummariesAbsent) {
  Values v = rolling(20);
  at(v, "tyres.rl.radius") = NAN;
  DerivedState state;
  run(state, v);
  EXPECT_TRUE(std::isnan(at(v, "wheels.rl.linearSpeed")));
  EXPECT_TRUE(std::isnan(at(v, "tyres.rl.slip")));
  EXPECT_EQ(at(v, "tyres.fl.slip"), 0);
  // One unknown wheel blanks the whole run of summaries, even the front average, which does not
  // use the rear left wheel. The loop relies on these channels being adjacent.
  for (std::size_t i = channel_index("tyres.slipFrontAvg"); i <= channel_index("alerts.lockup");
       ++i)
    EXPECT_TRUE(std::isnan(v[i])) << i;
}

TEST(DerivedChannels, GFilterSmoothingAndReset) {
  EngineSettings settings;
  settings.gSmoothing = GSmoothing::High;
  DerivedState state;
  // Lateral raw = yaw rate * speed / g.
  auto lateral_frame = [](double raw_g) {
    Values v = rolling(10);
    // Inverts the raw formula at speed 10, so the argument is the G value the filter receives.
    at(v, "motion.angularVelocity.y") = raw_g * kGravity / 10;
    return v;
  };
  Values v = lateral_frame(0);
  run(state, v, settings);
  EXPECT_EQ(at(v, "motion.gLateral"), 0);
  v = lateral_frame(1);
  run(state, v, settings);
  // A frame moves the kept value by a tenth of the gap: 0 + 0.1 * (1 - 0) = 0.1, then 0.1 + 0.1 *
  // (1 - 0.1) = 0.19.
  EXPECT_NEAR(at(v, "motion.gLateral"), 0.1, 1e-12);
  v = lateral_frame(1);
  run(state, v, settings);
  EXPECT_NEAR(at(v, "motion.gLateral"), 0.19, 1e-12);

  // A step of exactly 0.25 s empties the filters.
  v = lateral_frame(1);
  // The frame with the long step gives no value and does not seed the filter, so the next one
  // counts as a first value.
  run(state, v, settings, 0.25);
  for (auto id : {"motion.gLateral", "motion.gLongitudinal", "motion.gVertical"})
    EXPECT_TRUE(std::isnan(at(v, id))) << id;
  EXPECT_FALSE(state.lateral.has_value);
  v = lateral_frame(2);
  run(state, v, settings);
  EXPECT_NEAR(at(v, "motion.gLateral"), 2, 1e-12);  // unsmoothed after the reset

  // A non-finite raw value repeats the kept value.
  v = lateral_frame(2);
  at(v, "motion.angularVelocity.y") = NAN;
  run(state, v, settings);
  EXPECT_NEAR(at(v, "motion.gLateral"), 2, 1e-12);
}

TEST(DerivedChannels, LongitudinalAndVerticalNeedThePreviousFrame) {
  EngineSettings settings;
  settings.gSmoothing = GSmoothing::Off;
  DerivedState state;
  Values v = rolling(10);
  run(state, v, settings);
  EXPECT_TRUE(std::isnan(at(v, "motion.gLongitudinal")));
  EXPECT_TRUE(std::isnan(at(v, "motion.gVertical")));
  v = rolling(11);
  at(v, "motion.velocity.y") = 0.5;
  run(state, v, settings, 0.1);
  EXPECT_NEAR(at(v, "motion.gLongitudinal"), 1 / 0.1 / kGravity, 1e-12);
  EXPECT_NEAR(at(v, "motion.gVertical"), 0.5 / 0.1 / kGravity, 1e-12);
  // An absent speed leaves no previous speed for the next frame.
  v = rolling(11);
  at(v, "vehicle.speed") = NAN;
  run(state, v, settings);
  v = rolling(12);
  run(state, v, settings);
  // The speed of 11 from two frames back must not stand in, since dt covers one step alone.
  EXPECT_TRUE(std::isnan(at(v, "motion.gLongitudinal")));
}

TEST(DerivedChannels, SuspensionAndRoadAngles) {
  Values v = rolling(10);
  at(v, "suspension.fl.height") = 0.10;
  at(v, "suspension.fr.height") = 0.12;
  at(v, "suspension.rl.height") = 0.14;
  at(v, "suspension.rr.height") = 0.18;
  // With the car heading along +x, the z part of the normal leans sideways and gives the banking.
  // The angle comes from the ratio sin a / cos a, so the length of 2 cancels out.
  const double a = 0.1;
  at(v, "road.planeX") = 0;
  at(v, "road.planeY") = 2 * std::cos(a);  // the normal need not be unit length
  at(v, "road.planeZ") = 2 * std::sin(a);
  DerivedState state;
  run(state, v);
  EXPECT_NEAR(at(v, "suspension.frontAvg"), 0.11, 1e-12);
  EXPECT_NEAR(at(v, "suspension.rearAvg"), 0.16, 1e-12);
  EXPECT_NEAR(at(v, "suspension.leftAvg"), 0.12, 1e-12);
  EXPECT_NEAR(at(v, "suspension.rightAvg"), 0.15, 1e-12);
  EXPECT_NEAR(at(v, "suspension.frontRearDiff"), -0.05, 1e-12);
  EXPECT_NEAR(at(v, "suspension.leftRightDiff"), -0.03, 1e-12);
  EXPECT_NEAR(at(v, "road.banking"), a, 1e-12);  // heading +x, normal tilted to +z
  EXPECT_NEAR(at(v, "road.inclination"), 0, 1e-12);

  const double b = 0.05;
  // The normal leans back against the heading, which means uphill and counts as positive. The
  // other inputs are still in v, because a run writes just the derived positions.
  at(v, "road.planeX") = -std::sin(b);
  at(v, "road.planeY") = std::cos(b);
  at(v, "road.planeZ") = 0;
  run(state, v);
  EXPECT_NEAR(at(v, "road.banking"), 0, 1e-12);
  EXPECT_NEAR(at(v, "road.inclination"), b, 1e-12);  // climbing

  at(v, "motion.velocity.x") = 1.9;  // too slow for a heading
  run(state, v);
  EXPECT_TRUE(std::isnan(at(v, "road.banking")));
  at(v, "motion.velocity.x") = 10;
  at(v, "road.planeX") = at(v, "road.planeY") = at(v, "road.planeZ") = 0;
  run(state, v);
  EXPECT_TRUE(std::isnan(at(v, "road.inclination")));
}

TEST(DerivedChannels, OffTrackSurface) {
  struct Case {
    std::array<double, 4> surfaces;
    double alert;
  };
  // One wheel on an alerting surface is enough, and an unknown wheel makes the alert unknown. The
  // values 300 and -4 raise nothing, while the fraction 3.7 still alerts.
  const Case cases[] = {
      {{2, 2, 2, 2}, 0},    {{2, 2, 4, 2}, 1},   {{1, 1, 1, 6}, 1}, {{1, 1, NAN, 1}, NAN},
      {{300, 0, -4, 1}, 0}, {{3.7, 1, 1, 1}, 1}, {{7, 7, 7, 7}, 0},
  };
  for (const Case& c : cases) {
    Values v = rolling(10);
    for (std::size_t w = 0; w < 4; ++w) v[channel_index("surface.fl") + w] = c.surfaces[w];
    DerivedState state;
    run(state, v);
    const double got = at(v, "alerts.offTrackSurface");
    if (std::isnan(c.alert))
      EXPECT_TRUE(std::isnan(got));
    else
      EXPECT_EQ(got, c.alert) << c.surfaces[0] << " " << c.surfaces[2];
  }
}

TEST(DerivedChannels, PedalWindowKeepsTenSecondsOfDriving) {
  DerivedState state;
  Values v = rolling(30);
  for (int i = 0; i < 700; ++i) {
    at(v, "inputs.throttle") = 100;
    run(state, v);
  }
  EXPECT_EQ(state.pedals.size(), 600u);
  EXPECT_EQ(at(v, "inputs.fullThrottlePctRolling"), 100);
  EXPECT_EQ(at(v, "inputs.brakingPctRolling"), 0);
  // While not driving, the shares are still written, but from the kept window. The loop leaves
  // throttle 0 and brake 80 in v, which the next driving frames record as braking.
  for (int i = 0; i < 100; ++i) {
    at(v, "inputs.throttle") = 0;
    at(v, "inputs.brake") = 80;
    run(state, v, {}, kDt, 1000, false);  // not driving: nothing appended
  }
  EXPECT_EQ(at(v, "inputs.fullThrottlePctRolling"), 100);
  EXPECT_EQ(at(v, "inputs.brakingPctRolling"), 0);

  // 150 braking samples push out 150 full-throttle ones; then 150 coasting.
  for (int i = 0; i < 150; ++i) run(state, v);
  at(v, "inputs.brake") = 1;  // 1 % is not braking
  for (int i = 0; i < 150; ++i) run(state, v);
  EXPECT_EQ(state.pedals.size(), 600u);
  // The window now holds 300 full-throttle, 150 braking and 150 coasting samples out of 600, hence
  // 50, 25 and 25 %.
  EXPECT_EQ(at(v, "inputs.fullThrottlePctRolling"), 50);
  EXPECT_EQ(at(v, "inputs.brakingPctRolling"), 25);
  EXPECT_EQ(at(v, "inputs.coastingPctRolling"), 25);
}

TEST(DerivedChannels, PedalSharesAbsentWithoutSamples) {
  DerivedState state;
  Values v = rolling(30);
  at(v, "inputs.throttle") = NAN;  // not a sample even while driving
  run(state, v);
  // An empty window leaves the shares absent rather than 0, which would claim that the pedal was
  // not used.
  EXPECT_TRUE(std::isnan(at(v, "inputs.fullThrottlePctRolling")));
  EXPECT_TRUE(std::isnan(at(v, "inputs.coastingPctRolling")));
  EXPECT_TRUE(std::isnan(at(v, "inputs.throttleDuration")));
  EXPECT_EQ(at(v, "inputs.brakeDuration"), 0);
}

TEST(DerivedChannels, PedalDurations) {
  DerivedState state;
  Values v = rolling(30);
  at(v, "inputs.throttle") = 1;
  run(state, v, {}, kDt, 4000);
  EXPECT_EQ(at(v, "inputs.throttleDuration"), 0);
  at(v, "inputs.throttle") = 3;  // above 2 % at t = 5000
  run(state, v, {}, kDt, 5000);
  // The frame that crosses the limit starts the clock at 0, and later frames report the time since
  // then: 6000 - 5000 = 1000.
  EXPECT_EQ(at(v, "inputs.throttleDuration"), 0);
  run(state, v, {}, kDt, 6000);
  EXPECT_EQ(at(v, "inputs.throttleDuration"), 1000);
  at(v, "inputs.throttle") = NAN;
  run(state, v, {}, kDt, 6500);
  EXPECT_TRUE(std::isnan(at(v, "inputs.throttleDuration")));
  at(v, "inputs.throttle") = 50;
  run(state, v, {}, kDt, 7000);
  EXPECT_EQ(at(v, "inputs.throttleDuration"), 0);  // restarted

  at(v, "inputs.brake") = 2;  // 2 % is not applied
  run(state, v, {}, kDt, 8000);
  EXPECT_EQ(at(v, "inputs.brakeDuration"), 0);
  at(v, "inputs.brake") = 40;
  run(state, v, {}, kDt, 8100);
  run(state, v, {}, kDt, 8350);
  EXPECT_EQ(at(v, "inputs.brakeDuration"), 250);
  at(v, "inputs.brake") = NAN;
  run(state, v, {}, kDt, 8400);
  EXPECT_TRUE(std::isnan(at(v, "inputs.brakeDuration")));
}

TEST(DerivedChannels, ResetEmptiesTheMemory) {
  DerivedState state;
  Values v = rolling(30);
  run(state, v);
  run(state, v);
  ASSERT_TRUE(state.lateral.has_value);
  ASSERT_EQ(state.pedals.size(), 2u);
  state.reset();
  EXPECT_FALSE(state.lateral.has_value);
  EXPECT_FALSE(state.previous_speed_valid);
  EXPECT_FALSE(state.throttle_active);
  EXPECT_EQ(state.pedals.size(), 0u);
  // The counts per kind must fall to 0 together with the samples, or later shares would include
  // frames from before the reset.
  EXPECT_EQ(state.pedals.full_throttle() + state.pedals.braking() + state.pedals.coasting(), 0u);
}

// The factor is the weight of the new value: 1.0 passes it through unsmoothed, while 0.1 closes a
// tenth of the gap per frame.
TEST(GSmoothingFactor, ByLevel) {
  EXPECT_EQ(g_smoothing_factor(GSmoothing::Off), 1.0);
  EXPECT_EQ(g_smoothing_factor(GSmoothing::Low), 0.5);
  EXPECT_EQ(g_smoothing_factor(GSmoothing::Medium), 0.25);
  EXPECT_EQ(g_smoothing_factor(GSmoothing::High), 0.1);
}

}  // namespace
}  // namespace varnell_core::derived
