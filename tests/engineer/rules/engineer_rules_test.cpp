/*
 * Drives the engineer's per-frame rules on a simulated clock and checks which clips leave, in
 * which order and how often. A test writes channel values into a RulesRun, whose frames hand them
 * to engineer_rules together with the queue state q; a call that comes back is stored with its
 * time. State carries over from frame to frame, so the order of set, arm and until is part of each
 * scenario. Where arm() is used with tyre temperatures absent, geral_03 leaves first and heads the
 * expected ids. The finish call and the brake reading are tested directly, without frames.
 */
#include "engineer/rules/engineer_rules.h"

#include <gtest/gtest.h>

#include "rules_run.h"

namespace varnell_core::engineer::rules {
namespace {

using Ids = std::vector<std::string>;

TEST(EngineerRules, StartCallsByTyreTemperature) {
  struct Case {
    double tyre_temp;  // NaN: the game does not report it
    const char* clip;
  };
  for (const Case c :
       {Case{30, "saida_02"}, Case{60, "geral_03"}, Case{normalized::kAbsent, "geral_03"}}) {
    RulesRun run;
    for (const char* id : {"tyres.fl.temperature", "tyres.fr.temperature", "tyres.rl.temperature",
                           "tyres.rr.temperature"})
      run.set(id, c.tyre_temp);
    // At exactly 10 the car still counts as not moving, so a second of frames neither arms the
    // queue nor picks a start clip.
    run.set("vehicle.speed", 10);  // not faster than 10 m/s yet
    run.until(1'000);
    EXPECT_TRUE(run.calls.empty());
    run.arm();
    EXPECT_EQ(run.ids(), Ids{c.clip}) << c.tyre_temp;
    EXPECT_TRUE(run.q.armed);
  }
}

TEST(EngineerRules, PitEntryWithoutTheLimiterAtMostOncePerMinute) {
  RulesRun run;
  run.arm();
  run.set("flags.inPitLane", 0);
  run.until(1'000);
  run.set("flags.inPitLane", 1);
  run.set("flags.pitLimiter", 1);
  run.until(6'000);  // limiter on: silent
  EXPECT_EQ(run.count("box_03"), 0);
  run.set("flags.inPitLane", 0);
  run.until(10'000);  // pit exit
  EXPECT_EQ(run.count("box_04"), 1);
  run.set("flags.pitLimiter", 0);
  run.set("flags.inPitLane", 1);
  run.until(20'000);
  EXPECT_EQ(run.count("box_03"), 1);
  run.set("flags.inPitLane", 0);
  run.until(30'000);
  // This entry comes at 30 s, the first counted one at 10 s. The run ends at 60 s, before a full
  // minute has passed since then.
  run.set("flags.inPitLane", 1);
  run.until(60'000);  // in again 20 s after the first: still cooling down
  EXPECT_EQ(run.count("box_03"), 1);
}

// With no earlier value to compare, a 1 in the first frame is not an entry, so box_03 stays out
// even without the limiter. The later change to 0 is a real exit. No tyre temperature is ever set,
// so tyres_cold does not come from a reading.
TEST(EngineerRules, FirstPitLaneValueAfterAResetOnlySetsTheState) {
  RulesRun run;
  run.set("flags.inPitLane", 1);
  run.set("flags.pitLimiter", 0);
  run.arm();
  run.until(6'000);
  EXPECT_EQ(run.ids(), Ids{"geral_03"});
  run.set("flags.inPitLane", 0);
  run.until(12'000);
  EXPECT_EQ(run.ids(), (Ids{"geral_03", "box_04"}));
  EXPECT_TRUE(run.q.tyres_cold);
}

// The holds of 1.4 s and 1.6 s sit 100 ms, or six frames, on either side of the limit, so frame
// rounding cannot tip a case.
TEST(EngineerRules, FlagsCountAfterOnePointFiveSeconds) {
  struct Case {
    std::vector<std::pair<double, double>> flags;  // (value, held for ms)
    Ids calls;
    const char* why;
  };
  // Green is called after yellow or red but not after blue, nor when it is the first flag. The
  // values 1e300 and -1e300 fit no integer type, so a plain cast would be undefined behaviour;
  // they must end in no call.
  const Case cases[] = {
      {{{1, 2'000}, {2, 1'400}, {1, 8'000}}, {}, "a 1.4 s yellow"},
      {{{1, 2'000}, {2, 1'600}, {1, 8'000}}, {"bandeira_01", "bandeira_02"}, "green after yellow"},
      {{{1, 2'000}, {4, 1'600}, {1, 8'000}}, {"bandeira_04"}, "green after blue"},
      {{{2, 2'000}, {1, 8'000}}, {"bandeira_01", "bandeira_02"}, "a first flag counts too"},
      {{{7, 2'000}, {1, 8'000}}, {"bandeira_05", "bandeira_02"}, "red, then green"},
      {{{6, 2'000}}, {"final_01"}, "chequered: the finish call"},
      {{{5, 2'000}, {9, 2'000}, {0, 2'000}, {1e300, 2'000}, {-1e300, 2'000}}, {}, "no call"},
  };
  for (const auto& c : cases) {
    RulesRun run;
    run.q.armed = true;  // moving, without the start call
    for (const auto& [value, held] : c.flags) {
      run.set("session.flag", value);
      run.until(run.t + held);
    }
    // Calls are spaced out in the queue, so the run goes on long enough for the last one to leave
    // before the ids are compared.
    run.until(run.t + 10'000);
    EXPECT_EQ(run.ids(), c.calls) << c.why;
  }
}

// The brake call follows the green one when the brakes are at 240, and is left out at 260. The
// safety car mark is cleared either way, so a later green would not trigger the check again.
TEST(EngineerRules, GreenAfterSafetyCarChecksTheBrakes) {
  for (const double brakes : {240.0, 260.0}) {
    RulesRun run;
    run.q.armed = true;
    for (const char* id : {"brakes.fl.temperature", "brakes.fr.temperature",
                           "brakes.rl.temperature", "brakes.rr.temperature"})
      run.set(id, brakes);
    run.set("session.flag", 8);
    run.until(2'000);
    run.set("session.flag", 1);
    run.until(30'000);
    const Ids expected = brakes < 250 ? Ids{"bandeira_03", "bandeira_02", "freio_02"}
                                      : Ids{"bandeira_03", "bandeira_02"};
    EXPECT_EQ(run.ids(), expected) << brakes;
    EXPECT_FALSE(run.q.safety_car_seen);
  }
}

TEST(EngineerRules, DamageAddsUpToTenPoints) {
  struct Case {
    std::vector<double> totals;  // front wing damage, 10 s apart
    int calls;
    const char* why;
  };
  // Damage is compared with a baseline, not with the previous value: 0, 4, 8, 12 calls at 12
  // because the baseline is still 0. The first reading only sets it, so a starting 20 is silent. A
  // fall to 5 moves it down; 14 is then 9 above and silent, while 15 is exactly 10 above and
  // calls.
  const Case cases[] = {
      {{0, 12}, 1, "a 12-point jump"},
      {{0, 4, 8}, 0, "two 4-point steps"},
      {{0, 4, 8, 12}, 1, "the third 4-point step"},
      {{20, 5, 14}, 0, "a repair lowers the baseline"},
      {{20, 5, 15}, 1, "10 above the lowered baseline"},
  };
  for (const auto& c : cases) {
    RulesRun run;
    run.arm();
    for (const double total : c.totals) {
      run.set("damage.frontWingLeft", total);
      run.until(run.t + 10'000);
    }
    EXPECT_EQ(run.count("incidente_03"), c.calls) << c.why;
  }
}

// A race at 60 m/s: the position channel and lap counts as given.
RulesRun race_run(double total_laps, double position) {
  RulesRun run;
  run.set("timing.totalLaps", total_laps);
  run.set("race.position", position);
  run.arm();
  // engineer_lap_calls does the lap counting and is not run here, so the count is set by hand.
  run.q.laps_completed = 1;
  return run;
}

// The same gap of 200 held this long gives posicao_06 in a race; with no laps and no position it
// must not even start a battle.
TEST(EngineerRules, WithoutARaceNeitherPositionNorBattleRulesRun) {
  RulesRun run = race_run(0, normalized::kAbsent);
  run.set("race.gapAhead", 200);
  run.until(60'000);
  EXPECT_EQ(run.ids(), Ids{"geral_03"});
  EXPECT_FALSE(run.q.battle_since);
}

// A position is confirmed after 3 s. P4 is confirmed at about 8 s and called; P3 at about 23 s is
// too close to that call, and P1 at about 53 s is far enough away.
TEST(EngineerRules, PositionsThirtySecondsApartGiveOneCall) {
  RulesRun run = race_run(10, 5);
  run.until(5'000);  // P5 confirmed, no call: nothing was confirmed before
  run.set("race.position", 4);
  run.until(20'000);
  run.set("race.position", 3);
  run.until(50'000);
  EXPECT_EQ(run.ids(), (Ids{"geral_03", "posicao_01"}));
  // The confirmed position moves on even when its call is held back, so the next change is
  // measured from P3.
  EXPECT_EQ(run.q.confirmed_position, 3);
  run.set("race.position", 1);  // 46 s after the first call
  run.until(70'000);
  EXPECT_EQ(run.ids(), (Ids{"geral_03", "posicao_01", "posicao_03"}));
  run.set("race.position", 4);
  run.until(80'000);  // a position lost, too soon after the last call
  EXPECT_EQ(run.count("posicao_02"), 0);
}

TEST(EngineerRules, PositionFlickerUnderThreeSecondsIsIgnored) {
  RulesRun run = race_run(10, 5);
  run.until(5'000);
  run.set("race.position", 4);
  run.until(7'900);
  run.set("race.position", 5);
  run.until(60'000);
  EXPECT_EQ(run.ids(), Ids{"geral_03"});
}

TEST(EngineerRules, WheelToWheelOnceReArmedAfterTheGapOpens) {
  RulesRun run = race_run(10, 3);
  run.set("race.gapAhead", 200);
  run.until(19'900);
  EXPECT_EQ(run.count("posicao_06"), 0);  // under 20 s of battle
  run.until(45'000);
  EXPECT_EQ(run.count("posicao_06"), 1);  // once: not re-armed
  // A gap of 460 re-arms the call but does not end the battle, so the count of calls goes on
  // towards its limit.
  run.set("race.gapAhead", 460);
  run.until(46'000);
  run.set("race.gapAhead", 200);
  run.until(61'000);
  EXPECT_EQ(run.count("posicao_06"), 2);  // re-armed, cooled down (40 s after the first)
  // Each round re-arms the call and waits longer than the 40 s cooldown, so the limit per battle
  // is what stops the second and third rounds.
  for (int i = 0; i < 3; ++i) {
    run.set("race.gapAhead", 460);
    run.until(run.t + 1'000);
    run.set("race.gapAhead", 200);
    run.until(run.t + 45'000);
  }
  EXPECT_EQ(run.count("posicao_06"), 3);  // at most three a battle
  EXPECT_EQ(run.q.battle_calls, 3u);
}

// The end of the battle clears both its start and its call count, so the next battle gets its full
// number of calls. The clip is looked up in the queue because it has not left yet.
TEST(EngineerRules, BattleEndsWhenTheCarBehindDropsBack) {
  RulesRun run = race_run(10, 3);
  run.set("race.gapBehind", 500);
  run.until(5'000);
  run.set("race.gapBehind", 2'500);
  run.until(30'000);
  EXPECT_EQ(run.count("posicao_07"), 0);  // an info call waits for 60 s since the last call
  EXPECT_FALSE(run.q.battle_since);
  EXPECT_TRUE(run.pending("posicao_07"));
  EXPECT_EQ(run.q.battle_calls, 0u);
}

// The front left is 21 points above the other three, which gives both calls once. The wear values
// never change afterwards, so the second pair comes from the pit exit alone.
TEST(EngineerRules, TyreWearBoxAndUnevenCornerAgainAfterAPitExit) {
  RulesRun run;
  run.set("flags.inPitLane", 0);
  run.arm();
  run.set("tyres.fl.wear", 91);
  for (const char* id : {"tyres.fr.wear", "tyres.rl.wear", "tyres.rr.wear"}) run.set(id, 70);
  run.until(30'000);
  EXPECT_EQ(run.count("box_01"), 1);
  EXPECT_EQ(run.count("pneu_04"), 1);
  EXPECT_EQ(run.count("pneu_08"), 0);
  run.set("flags.inPitLane", 1);
  run.until(31'000);
  run.set("flags.inPitLane", 0);
  run.until(90'000);
  EXPECT_EQ(run.count("box_01"), 2);
  EXPECT_EQ(run.count("pneu_04"), 2);
}

TEST(EngineerRules, FuelShortOncePerStintAndLastingOncePerSession) {
  RulesRun run;
  run.arm();
  run.q.laps_completed = 2;
  run.set("timing.totalLaps", 10);
  run.set("fuel.lapsRemaining", 3);
  run.set("session.raceLapsRemaining", 3.5);  // short by 0.5
  run.until(60'000);
  EXPECT_EQ(run.count("combustivel_02"), 1);
  run.set("fuel.lapsRemaining", 5);
  run.set("session.raceLapsRemaining", 4);  // a lap in hand, past half distance
  run.until(200'000);
  // Short by 0.5 again, but with no pit stop in between it is still the same stint.
  run.set("fuel.lapsRemaining", 3);
  run.set("session.raceLapsRemaining", 3.5);
  run.until(260'000);
  EXPECT_EQ(run.count("combustivel_02"), 1);
  EXPECT_EQ(run.count("combustivel_01"), 1);
}

TEST(EngineerRules, FuelCallsByDeficit) {
  struct Case {
    double fuel_laps, race_laps;
    const char* clip;  // null: none
  };
  // The deficit is race laps minus fuel laps: 2.5, 1.0 and 0.5 each have their own clip, and 0.05
  // is too small for one. The first row is short by only 0.3, yet with 1.2 laps of fuel left it
  // gets a different clip. Zero race laps gives no deficit to call.
  const Case cases[] = {{1.2, 1.5, "combustivel_03"}, {3, 5.5, "combustivel_05"},
                        {3, 4, "combustivel_04"},     {3, 3.5, "combustivel_02"},
                        {3, 3.05, nullptr},           {3, 0, nullptr}};
  for (const auto& c : cases) {
    RulesRun run;
    run.arm();
    run.q.laps_completed = 2;
    run.set("fuel.lapsRemaining", c.fuel_laps);
    run.set("session.raceLapsRemaining", c.race_laps);
    run.until(30'000);
    const Ids expected = c.clip ? Ids{"geral_03", c.clip} : Ids{"geral_03"};
    EXPECT_EQ(run.ids(), expected) << c.fuel_laps << " " << c.race_laps;
  }
}

TEST(EngineerRules, ClockTwoSecondsBackResetsKeepingTheLevel) {
  RulesRun run;
  run.q.level = queue::EngineerLevel::Essential;
  run.arm();
  run.until(10'000);
  run.t = 8'000;
  // A single frame at racing speed would arm the queue again and hide the reset.
  run.set("vehicle.speed", 0);
  run.frame();
  EXPECT_FALSE(run.q.armed);
  EXPECT_EQ(run.q.level, queue::EngineerLevel::Essential);
  EXPECT_EQ(run.q.now_ms, 8'000);
  EXPECT_EQ(run.q.last_spoken_ms, queue::kNever);
  run.t = 7'100;  // back by under a second: no reset
  run.set("vehicle.speed", 60);
  run.frame();
  // Another 600 ms back. A reset here would forget the last call and, at speed 60, bring a third
  // geral_03.
  run.t = 6'500;
  run.frame();
  EXPECT_TRUE(run.q.armed);
  EXPECT_EQ(run.ids(), (Ids{"geral_03", "geral_03"}));
}

// Being off track and loading both count as away. Speed is 0 on the frames where a reset is
// expected, so that the same frame cannot arm the queue again.
TEST(EngineerRules, RestartAfterFiveSecondsAwayAndLapCounterDrop) {
  RulesRun run;
  run.set("timing.lapCount", 3);
  run.arm();
  run.set("flags.onTrack", 0);
  run.until(4'000);
  EXPECT_TRUE(run.q.away_since);
  run.set("flags.onTrack", 1);
  run.until(5'000);
  EXPECT_TRUE(run.q.armed);  // away under 5 s
  run.set("flags.loading", 1);
  run.until(11'000);
  run.set("flags.loading", 0);
  run.set("vehicle.speed", 0);
  run.frame();
  EXPECT_FALSE(run.q.armed);  // away for 6 s
  run.set("vehicle.speed", 60);
  run.until(20'000);
  run.set("timing.lapCount", 1);
  run.set("vehicle.speed", 0);
  run.frame();
  EXPECT_FALSE(run.q.armed);  // the lap counter went back
  EXPECT_EQ(run.q.last_lap_count, 1);
}

TEST(EngineerRules, PausedFrameSaysNothing) {
  RulesRun run;
  run.set("flags.paused", 1);
  run.arm();
  EXPECT_TRUE(run.calls.empty());
  EXPECT_FALSE(run.q.armed);
}

// A channel whose index lies past the end of the span must read as absent instead of touching
// memory beyond it. An empty span is valid input too.
TEST(EngineerRules, ShortFrameReadsAbsentBeyondItsEnd) {
  EngineerQueue q;
  const std::vector<double> short_frame(15, 60.0);  // up to vehicle.speed
  const auto call = engineer_rules(q, short_frame, 0);
  ASSERT_TRUE(call);
  EXPECT_EQ(call->id, "geral_03");
  EXPECT_EQ(engineer_rules(q, std::span<const double>{}, 20), std::nullopt);
}

TEST(EngineerFinishCall, ByPositionAndGrid) {
  struct Case {
    double position;
    std::optional<std::int32_t> grid;
    const char* clip;
  };
  // A win and a podium come before the grid comparison: P3 from pole still gets final_03.
  // Finishing behind the grid place gives final_04, while an equal place, an unknown grid, or a
  // position that is absent or below 1 falls back to final_01.
  const Case cases[] = {{1, 5, "final_02"},   {3, 1, "final_03"},
                        {6, 4, "final_04"},   {6, std::nullopt, "final_01"},
                        {4, 4, "final_01"},   {normalized::kAbsent, 1, "final_01"},
                        {0.5, 1, "final_01"}, {1e300, 4, "final_04"}};
  for (const auto& c : cases) {
    RulesRun run;
    run.q.grid_position = c.grid;
    run.set("race.position", c.position);
    // The finish call drops the waiting Important entry, keeps the Critical one and goes in behind
    // it.
    run.q.pending.push_back({queue::clip_id("pneu_08"), 0, queue::CallTier::Important, false});
    run.q.pending.push_back({queue::clip_id("box_01"), 0, queue::CallTier::Critical, true});
    engineer_finish_call(run.q, run.v);
    engineer_finish_call(run.q, run.v);  // once
    ASSERT_EQ(run.q.pending.size(), 2u);
    EXPECT_EQ(run.q.pending[0].clip, queue::clip_id("box_01"));
    EXPECT_EQ(queue::clip_spec(run.q.pending[1].clip).id, c.clip) << c.position;
  }
}

TEST(BrakeTemperatures, OnlyWhenAllFourArePresent) {
  RulesRun run;
  EXPECT_EQ(brake_temperatures(run.v), std::nullopt);
  run.set("brakes.fl.temperature", 1);
  run.set("brakes.fr.temperature", 2);
  run.set("brakes.rl.temperature", 3);
  EXPECT_EQ(brake_temperatures(run.v), std::nullopt);
  run.set("brakes.rr.temperature", 4);
  EXPECT_EQ(brake_temperatures(run.v), (std::array<double, 4>{1, 2, 3, 4}));
}

}  // namespace
}  // namespace varnell_core::engineer::rules
