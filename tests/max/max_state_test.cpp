// Max's lap history, the tyre age with its pit and refuel detection, and the box reminder.
#include "max/max_state.h"

#include <gtest/gtest.h>

#include <limits>

#include "max/answers.h"
#include "max_frame.h"
#include "support/non_finite.h"

namespace varnell_core::max {
namespace {

using varnell_test::kNaN;

// Takes the age from the answer context, not straight from the state field, so the tests that use
// it also cover the path by which an answer gets the number.
std::uint32_t tyre_age(const MaxState& state) {
  return max_answer_context(state, max_frame(), {}).laps_since_stop;
}

TEST(MaxState, KeepsTheNewestFiftyLaps) {
  MaxState state;
  // Fifty-one laps overfill the history by one: lap 1 (90,001 ms) is dropped, so the front is lap
  // 2 and the back is lap 51, which is odd and so recorded as invalid. The lap counter has no such
  // limit and reaches 51.
  for (int lap = 1; lap <= 51; ++lap)
    max_record_lap(state, 90'000 + lap, lap % 2 == 0, {1.0 * lap});
  ASSERT_EQ(state.history.size(), 50u);
  EXPECT_EQ(state.history.front().lap_ms, 90'002);
  EXPECT_EQ(state.history.back().lap_ms, 90'051);
  EXPECT_FALSE(state.history.back().valid);
  EXPECT_EQ(state.history.back().sector_times, (std::vector<std::optional<double>>{51.0}));
  EXPECT_EQ(state.laps_since_stop, 51u);
}

TEST(MaxState, TheTyreAgeRestartsWhenTheCarLeavesThePitLane) {
  MaxState state;
  for (int lap = 0; lap < 20; ++lap) max_record_lap(state, 90'000, true, {});
  EXPECT_FALSE(max_box_reminder(state, max_frame({{"flags.inPitLane", 1}})));
  EXPECT_EQ(tyre_age(state), 20u);  // entering changes nothing
  // The fuel rises by 30 between these two frames, yet the age stays 20. With the pit lane flag
  // known, only leaving the lane counts.
  max_box_reminder(state, max_frame({{"flags.inPitLane", 1}, {"fuel.level", 10}}));
  max_box_reminder(state, max_frame({{"flags.inPitLane", 1}, {"fuel.level", 40}}));
  EXPECT_EQ(tyre_age(state), 20u);
  // A flag of 0.2 reads as out of the lane. The change from in to out is what restarts the age, so
  // the frames inside the lane must come first.
  max_box_reminder(state, max_frame({{"flags.inPitLane", 0.2}}));
  EXPECT_EQ(tyre_age(state), 0u);
  max_record_lap(state, 90'000, true, {});
  EXPECT_EQ(build_max_answer(MaxQuestion::TyreAge, 0, max_frame(), {},
                             max_answer_context(state, max_frame(), {}), false)
                .clips,
            std::vector<std::string>{"ta1"});
}

TEST(MaxState, ARefuelCountsAsAStopOnlyWithoutPitLaneData) {
  struct Case {
    double to;
    bool pit_flag_seen;
    bool restarts;
  } const cases[] = {{11.5, false, true},
                     {10.8, false, false},
                     {11.0, false, false},
                     {11.5, true, false},
                     {30.0, true, false}};
  // Each case starts from a level of 10.0. A rise of 1.5 restarts the count, while 0.8 and exactly
  // 1.0 do not, so the limit itself is excluded.
  for (const Case& c : cases) {
    MaxState state;
    for (int lap = 0; lap < 5; ++lap) max_record_lap(state, 90'000, true, {});
    // A flag of 0 is enough to show that pit lane data exists. From then on even the jump from 10
    // to 30 is no stop.
    if (c.pit_flag_seen) max_box_reminder(state, max_frame({{"flags.inPitLane", 0}}));
    max_box_reminder(state, max_frame({{"fuel.level", 10.0}}));
    max_box_reminder(state, max_frame({{"fuel.level", kNaN}}));  // a gap keeps the last level
    max_box_reminder(state, max_frame({{"fuel.level", c.to}}));
    EXPECT_EQ(state.laps_since_stop, c.restarts ? 0u : 5u) << c.to << " " << c.pit_flag_seen;
  }
  // A refuel of 1 or less per frame never restarts the count.
  MaxState slow;
  max_record_lap(slow, 90'000, true, {});
  // The level climbs by 19.8 in all, but in steps of 0.9. The comparison is with the frame before,
  // so no single step passes the limit of 1.
  for (double level = 10; level <= 30; level += 0.9)
    max_box_reminder(slow, max_frame({{"fuel.level", level}}));
  EXPECT_EQ(slow.laps_since_stop, 1u);
}

TEST(MaxState, TheReminderFiresOnceWhenItsLapBegins) {
  MaxState state;
  state.reminder_lap = 15;
  EXPECT_FALSE(max_box_reminder(state, max_frame({{"timing.lapCount", 14}})));
  // A NaN lap count neither fires the reminder nor uses it up: the next frame, at lap 15, still
  // fires.
  EXPECT_FALSE(max_box_reminder(state, max_frame({{"timing.lapCount", kNaN}})));
  const auto call = max_box_reminder(state, max_frame({{"timing.lapCount", 15}}));
  ASSERT_TRUE(call);
  EXPECT_EQ(*call, (MaxAnswer{{"f_box_now"}, std::nullopt}));
  EXPECT_EQ(state.last_answer, call);  // what Repeat says
  // Clearing the lap is what makes the call happen once; further frames of lap 15, and of lap 16,
  // stay silent.
  EXPECT_EQ(state.reminder_lap, std::nullopt);
  EXPECT_FALSE(max_box_reminder(state, max_frame({{"timing.lapCount", 15}})));
  EXPECT_FALSE(max_box_reminder(state, max_frame({{"timing.lapCount", 16}})));
}

TEST(MaxState, AReminderForALapPastFiresOnTheNextFrame) {
  MaxState state;
  EXPECT_FALSE(max_box_reminder(state, max_frame({{"timing.lapCount", 18}})));
  // The lap count is already 18 when lap 12 is set. Firing here shows that the test is "at or past
  // the lap"; a test for equality would miss it.
  state.reminder_lap = 12;
  EXPECT_TRUE(max_box_reminder(state, max_frame({{"timing.lapCount", 18}})));
  state.reminder_lap = 12;
  EXPECT_FALSE(max_box_reminder(state, max_frame()));  // no lap count: never
  // A frame with no values at all is accepted like one without a lap count, and the reminder stays
  // set.
  EXPECT_FALSE(max_box_reminder(state, std::span<const double>()));
  EXPECT_EQ(state.reminder_lap, 12u);
}

TEST(MaxState, ANewSessionKeepsOnlyTheQuietFlag) {
  MaxState state;
  // The fields checked below are first moved off their cleared values, so a reset that skipped one
  // would show. The recorded lap does this for both the history and the lap counter.
  max_record_lap(state, 90'000, true, {});
  state.reminder_lap = 9;
  state.listen_until_ms = 5'000;
  state.last_answer = MaxAnswer{{"f_quiet"}, std::nullopt};
  state.quiet = true;
  state.pending_level = model::EngineerLevel::Essential;
  state.in_pit_lane = PitLane::Yes;
  state.last_fuel = 20;
  reset_max_state(state);
  EXPECT_TRUE(state.quiet);
  EXPECT_TRUE(state.history.empty());
  EXPECT_EQ(state.laps_since_stop, 0u);
  EXPECT_EQ(state.reminder_lap, std::nullopt);
  EXPECT_EQ(state.listen_until_ms, 0);
  EXPECT_EQ(state.last_answer, std::nullopt);
  EXPECT_EQ(state.pending_level, std::nullopt);
  EXPECT_EQ(state.in_pit_lane, PitLane::Unknown);
  // With no last level kept, a fuller tank at the start of the new session has no old value to be
  // compared with.
  EXPECT_EQ(state.last_fuel, std::nullopt);
}

}  // namespace
}  // namespace varnell_core::max
