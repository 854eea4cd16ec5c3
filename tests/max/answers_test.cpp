// Max's answers: each question kind from the frame, the standings and the lap history, at the
// edges where the answer changes.
#include "max/answers.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "max_frame.h"

namespace varnell_core::max {
namespace {

using Clips = std::vector<std::string>;
using Q = MaxQuestion;

// Most questions need only the frame, so comments are off, and standings and context empty, unless
// given. Only the clips are returned; the tests of the names question also check the note and call
// `build_max_answer` themselves.
Clips ask(Q kind, const normalized::Values& v, bool comments = false,
          const std::vector<model::CarStanding>& standings = {},
          const MaxAnswerContext& context = {}, std::uint32_t number = 0) {
  return build_max_answer(kind, number, v, standings, context, comments).clips;
}

// Without `best` the car has no best lap. Position 0 is used below for a car that has no place.
model::CarStanding car(std::uint32_t position, std::string name,
                       std::optional<double> best = std::nullopt) {
  model::CarStanding c;
  c.position = position;
  c.name = std::move(name);
  c.bestLapMs = best;
  return c;
}

TEST(MaxAnswers, LastAndBestLap) {
  // A lap is said as whole seconds and a rounded tenth: 93,420 ms gives "lt93" and "ltd4", 93,460
  // ms gives "ltd5".
  EXPECT_EQ(ask(Q::LastLap, max_frame({{"timing.lastLap", 93'420}})),
            (Clips{"f_last_lap", "lt93", "ltd4"}));
  // 19.94 s and 240 s lie outside the times that can be said, which is "no data". A time of -1 or
  // a missing one means that no lap has been driven, which is a different answer.
  EXPECT_EQ(ask(Q::LastLap, max_frame({{"timing.lastLap", 19'940}})), Clips{"f_no_data"});
  EXPECT_EQ(ask(Q::LastLap, max_frame({{"timing.lastLap", 240'000}})), Clips{"f_no_data"});
  EXPECT_EQ(ask(Q::LastLap, max_frame({{"timing.lastLap", -1}})), Clips{"f_no_lap"});
  EXPECT_EQ(ask(Q::LastLap, max_frame()), Clips{"f_no_lap"});
  EXPECT_EQ(ask(Q::BestLap, max_frame({{"timing.bestLap", -1}})), Clips{"f_no_lap"});
  EXPECT_EQ(ask(Q::BestLap, max_frame({{"timing.bestLap", 93'460}}), true),
            (Clips{"f_best_lap", "lt93", "ltd5"}));
  // Half a millisecond apart still counts as the best lap and earns the comment; one millisecond,
  // as in `slower` below, does not.
  const auto best = max_frame({{"timing.lastLap", 93'420}, {"timing.bestLap", 93'420.5}});
  EXPECT_EQ(ask(Q::LastLap, best, true), (Clips{"f_last_lap", "lt93", "ltd4", "c_best"}));
  EXPECT_EQ(ask(Q::LastLap, best, false), (Clips{"f_last_lap", "lt93", "ltd4"}));
  const auto slower = max_frame({{"timing.lastLap", 93'420}, {"timing.bestLap", 93'419}});
  EXPECT_EQ(ask(Q::LastLap, slower, true), (Clips{"f_last_lap", "lt93", "ltd4"}));
}

TEST(MaxAnswers, RaceFastestLapFromTheContextElseTheStandings) {
  MaxAnswerContext context;
  // Half a tenth rounds up: 50 ms gives "ltd1".
  context.race_best_ms = 88'050;
  EXPECT_EQ(ask(Q::RaceFastestLap, max_frame(), false, {}, context),
            (Clips{"f_fastest", "lt88", "ltd1"}));
  // B's time of 0 is not a lap. Taken as one it would be the fastest; the answer is C's 90,000 ms.
  EXPECT_EQ(ask(Q::RaceFastestLap, max_frame(), false,
                {car(1, "A", 91'000), car(2, "B", 0), car(3, "C", 90'000)}),
            (Clips{"f_fastest", "lt90", "ltd0"}));
  EXPECT_EQ(ask(Q::RaceFastestLap, max_frame()), Clips{"f_no_data"});
}

TEST(MaxAnswers, DeltaLevelBelowFiftyMilliseconds) {
  // A level delta gets no comment even with comments on. From 50 ms it is said in tenths, negative
  // meaning time gained: -50 ms rounds to "gp1", 1,260 ms to "gp13".
  EXPECT_EQ(ask(Q::Delta, max_frame({{"delta.live", -49}}), true), Clips{"f_level"});
  EXPECT_EQ(ask(Q::Delta, max_frame({{"delta.live", -50}}), true),
            (Clips{"f_gaining", "gp1", "c_good"}));
  EXPECT_EQ(ask(Q::Delta, max_frame({{"delta.live", -50}})), (Clips{"f_gaining", "gp1"}));
  EXPECT_EQ(ask(Q::Delta, max_frame({{"delta.live", 1'260}}), true),
            (Clips{"f_losing", "gp13", "c_more"}));
  EXPECT_EQ(ask(Q::Delta, max_frame()), Clips{"f_no_data"});
}

TEST(MaxAnswers, PaceFromTheContext) {
  MaxState state;
  // The average is taken over the last three laps, (89.8 + 89.9 + 89.7) / 3 = 89.8 s, and the
  // trend sets it against the two before them. The sums are in floating point, hence the tolerance
  // below.
  for (double s : {90.0, 90.2, 89.8, 89.9, 89.7}) max_record_lap(state, s * 1000, true, {});
  const auto context = max_answer_context(state, max_frame(), {});
  ASSERT_TRUE(context.recent_average_ms);
  EXPECT_NEAR(*context.recent_average_ms, 89'800, 1e-6);
  EXPECT_EQ(context.trend, PaceTrend::Faster);  // against 90.1 s: d = -300 ms
  EXPECT_EQ(ask(Q::Pace, max_frame(), true, {}, context),
            (Clips{"f_pace", "lt89", "ltd8", "f_pace_up", "c_good"}));
  // An empty context has no average, which is answered like a lap not yet driven.
  EXPECT_EQ(ask(Q::Pace, max_frame()), Clips{"f_no_lap"});
}

TEST(MaxAnswers, WhereLosingNamesTheSectorAndTheLoss) {
  MaxAnswerContext context;
  // The pair is the sector's number, counted from 1, and the loss in milliseconds: 420 ms is said
  // as four tenths.
  context.sector_loss = std::pair{2u, 420.0};
  EXPECT_EQ(ask(Q::WhereLosing, max_frame(), false, {}, context), (Clips{"f_lose_s2", "gp4"}));
  context.sector_loss = std::pair{4u, 420.0};  // a fourth sector has no phrase
  EXPECT_EQ(ask(Q::WhereLosing, max_frame(), false, {}, context), Clips{"f_no_data"});
}

TEST(MaxAnswers, Fuel) {
  // Less than a litre has a phrase of its own; rounding 0.6 would have claimed a full litre. The
  // laps are missing from the frame, so nothing is said of them.
  EXPECT_EQ(ask(Q::Fuel, max_frame({{"fuel.level", 0.6}})), Clips{"f_liters_under1"});
  // 0.4 of a lap is not enough for one more, so a phrase replaces the count.
  EXPECT_EQ(ask(Q::Fuel, max_frame({{"fuel.level", 30.2}, {"fuel.lapsRemaining", 0.4}})),
            (Clips{"li30", "f_fuel_none"}));
  // Laps are rounded down: 12.7 promises twelve, not thirteen.
  EXPECT_EQ(ask(Q::FuelLaps, max_frame({{"fuel.lapsRemaining", 12.7}})), Clips{"fl12"});
  // Use per lap is said in tenths of a litre: 2.46 gives "fu25". 0.3 is below the smallest clip
  // and is raised to "fu5".
  EXPECT_EQ(ask(Q::FuelPerLap, max_frame({{"fuel.avg3", 0.3}})), Clips{"fu5"});
  EXPECT_EQ(ask(Q::FuelPerLap, max_frame({{"fuel.usedLastLap", 2.46}})), Clips{"fu25"});
  // A usable average of 0 is the answer: the last lap is not looked at.
  EXPECT_EQ(ask(Q::FuelPerLap, max_frame({{"fuel.avg3", 0}, {"fuel.usedLastLap", 2.46}})),
            Clips{"f_no_data"});
}

TEST(MaxAnswers, FuelToTheEndOfTheRace) {
  // Half a lap short with four laps to go; only the missing litres vary.
  const auto short_of = [](double liters) {
    return max_frame({{"race.position", 3},
                      {"fuel.surplusLaps", -0.5},
                      {"fuel.deficitLiters", liters},
                      {"session.raceLapsRemaining", 4}});
  };
  // The 2.2 missing litres are rounded up to 3, since rounding down would still leave the car
  // short. Spread over four laps they are 0.55 litres a lap, said as "sv6" in tenths.
  EXPECT_EQ(ask(Q::FuelToEnd, short_of(2.2), true),
            (Clips{"f_fuel_short", "fs3", "sv6", "c_tight"}));
  // 0.3 litres is too little to put a number on, so the warning stands alone.
  EXPECT_EQ(ask(Q::FuelToEnd, short_of(0.3), true), (Clips{"f_fuel_short", "c_tight"}));
  // Zero total laps and no position mean that this is not a race, even though a surplus is
  // present. Below, 20 total laps are enough to make it one without a position.
  EXPECT_EQ(ask(Q::FuelToEnd, max_frame({{"timing.totalLaps", 0}, {"fuel.surplusLaps", 3}})),
            Clips{"f_race_only"});
  // A whole lap to spare is the wide margin; a surplus of 0 still reaches the end, but only just.
  EXPECT_EQ(ask(Q::FuelToEnd, max_frame({{"timing.totalLaps", 20}, {"fuel.surplusLaps", 1}}), true),
            (Clips{"f_fuel_ok_wide", "c_calm"}));
  EXPECT_EQ(ask(Q::FuelToEnd, max_frame({{"timing.totalLaps", 20}, {"fuel.surplusLaps", 0}})),
            Clips{"f_fuel_ok_tight"});
  // The deficit and one lap's use in reserve are 3.2 + 2.5 = 5.7 litres, said as 6.
  EXPECT_EQ(ask(Q::FuelToAdd,
                max_frame({{"race.position", 2}, {"fuel.deficitLiters", 3.2}, {"fuel.avg3", 2.5}})),
            (Clips{"f_add_fuel", "li6"}));
  EXPECT_EQ(ask(Q::FuelToAdd, max_frame({{"race.position", 2}, {"fuel.deficitLiters", 0}})),
            Clips{"f_add_none"});
}

TEST(MaxAnswers, PositionRemainingAndGaps) {
  // A position is cut, not rounded: 7.6 is still seventh. Position 41 has no clip and so gives no
  // data.
  EXPECT_EQ(ask(Q::Position, max_frame({{"race.position", 7.6}})), Clips{"po7"});
  EXPECT_EQ(ask(Q::Position, max_frame({{"race.position", 41}})), Clips{"f_no_data"});
  EXPECT_EQ(ask(Q::Remaining, max_frame()), Clips{"f_no_data"});
  // The leader is told so even though the frame holds a gap ahead, which would be meaningless.
  EXPECT_EQ(ask(Q::GapAhead, max_frame({{"race.position", 1}, {"race.gapAhead", 900}})),
            Clips{"f_leading"});
  EXPECT_EQ(ask(Q::GapAhead, max_frame({{"race.position", 2}, {"race.gapAhead", 900}}), true),
            (Clips{"f_gap_ahead", "gp9", "c_attack"}));
  // Eighth of eight cars: being last outweighs the gap in the frame.
  EXPECT_EQ(ask(Q::GapBehind,
                max_frame({{"race.position", 8}, {"race.carCount", 8}, {"race.gapBehind", 500}})),
            Clips{"f_nobody_behind"});
  EXPECT_EQ(ask(Q::GapBehind, max_frame({{"race.position", 3}, {"race.gapBehind", 500}}), true),
            (Clips{"f_gap_behind", "gp5", "c_defend"}));
  // The gap to the leader is said here in whole seconds, 12,400 ms as "gs12", and gets no comment
  // although comments are on.
  EXPECT_EQ(ask(Q::GapLeader, max_frame({{"race.position", 3}, {"race.gapLeader", 12'400}}), true),
            (Clips{"f_gap_leader", "gs12"}));
  // A gap of 0 from third place counts as missing data, not as being level with the leader.
  EXPECT_EQ(ask(Q::GapLeader, max_frame({{"race.position", 3}, {"race.gapLeader", 0}})),
            Clips{"f_no_data"});
  // Four short answers in a fixed order: position, race laps left, laps of fuel, gap behind. With
  // none of them to give, the whole answer is "no data".
  EXPECT_EQ(ask(Q::Status, max_frame({{"race.position", 3},
                                      {"session.raceLapsRemaining", 5},
                                      {"fuel.lapsRemaining", 9},
                                      {"race.gapBehind", 1'500}})),
            (Clips{"po3", "rl5", "fl9", "f_gap_behind", "gp15"}));
  EXPECT_EQ(ask(Q::Status, max_frame()), Clips{"f_no_data"});
}

TEST(MaxAnswers, NamesOfTheCarsAroundWithTheirNote) {
  // Neighbours are looked up by exact position, and the gap at P3 is left on purpose. From P5 the
  // cars at P4 and P6 are named and "Me" is not; from P9 neither neighbour exists.
  const std::vector<model::CarStanding> field = {car(2, "Bia"), car(4, "Alice"), car(5, "Me"),
                                                 car(6, "Bob")};
  const auto at_p1 =
      build_max_answer(Q::Names, 0, max_frame({{"race.position", 1}}), field, {}, false);
  EXPECT_EQ(at_p1.clips, (Clips{"f_leading", "f_names"}));
  EXPECT_EQ(at_p1.note, "▼ P2 Bia");
  const auto at_p5 =
      build_max_answer(Q::Names, 0, max_frame({{"race.position", 5}}), field, {}, false);
  EXPECT_EQ(at_p5.clips, Clips{"f_names"});
  EXPECT_EQ(at_p5.note, "▲ P4 Alice  ·  ▼ P6 Bob");
  const auto alone =
      build_max_answer(Q::Names, 0, max_frame({{"race.position", 9}}), field, {}, false);
  EXPECT_EQ(alone.clips, Clips{"f_no_data"});
  EXPECT_EQ(alone.note, std::nullopt);
}

// The mended fault: at the last 32-bit position p + 1 wrapped to 0, and an unplaced car (0)
// was named as the car behind.
TEST(MaxAnswers, NamesAtTheLastPositionFindsNoCarBehind) {
  const std::vector<model::CarStanding> field = {car(0, "Unplaced"), car(4'294'967'294u, "Ahead")};
  // 4,294,967,295 is the largest 32-bit value. 1e12 does not fit and must be held at that same
  // position, so both find the car one place ahead.
  for (const double p : {4'294'967'295.0, 1e12}) {
    const auto answer =
        build_max_answer(Q::Names, 0, max_frame({{"race.position", p}}), field, {}, false);
    EXPECT_EQ(answer.clips, Clips{"f_names"}) << p;
    EXPECT_EQ(answer.note, "▲ P4294967294 Ahead") << p;
  }
  // With no car ahead either, a wrapped position would have named the unplaced car; the right
  // answer is no data.
  const std::vector<model::CarStanding> unplaced = {car(0, "Unplaced")};
  const auto only_unplaced = build_max_answer(
      Q::Names, 0, max_frame({{"race.position", 4'294'967'295.0}}), unplaced, {}, false);
  EXPECT_EQ(only_unplaced.clips, Clips{"f_no_data"});
}

TEST(MaxAnswers, TyreTemperaturesWearAndPressures) {
  const auto tyres = [](double fl, double fr, double rl, double rr) {
    return max_frame({{"tyres.fl.temperature", fl},
                      {"tyres.fr.temperature", fr},
                      {"tyres.rl.temperature", rl},
                      {"tyres.rr.temperature", rr}});
  };
  // Only the front right is too hot, so it alone is named. The tyre comment goes with heat; the
  // cold tyre two cases below gets none.
  EXPECT_EQ(ask(Q::TyreTemps, tyres(70, 110, 80, 80), true),
            (Clips{"f_fr_hot", "tp110", "c_tyres"}));
  // When no tyre stands out, a single temperature is said for the set.
  EXPECT_EQ(ask(Q::TyreTemps, tyres(80, 80, 80, 80), true), (Clips{"f_tyres_ok", "tp80"}));
  EXPECT_EQ(ask(Q::TyreTemps, tyres(64, 80, 80, 80), true), (Clips{"f_fl_cold", "tp64"}));
  // High readings go to coarser clips: 151 becomes 160 and 170 becomes 180. 1,210 is still said as
  // 1200, but 1,211 is out of reach, and the rear right is left out together with its phrase.
  EXPECT_EQ(ask(Q::TyreTemps, tyres(151, 170, 1'210, 1'211)),
            (Clips{"f_fl_hot", "tp160", "f_fr_hot", "tp180", "f_rl_hot", "tp1200"}));
  // One tyre out of four is not enough for an answer.
  EXPECT_EQ(ask(Q::TyreTemps, max_frame({{"tyres.fl.temperature", 80}})), Clips{"f_no_data"});

  // Front right and rear right's neighbour, the rear left, tie at 61; the first in the order front
  // left, front right, rear left, rear right is named.
  const auto wear = max_frame(
      {{"tyres.fl.wear", 30}, {"tyres.fr.wear", 61}, {"tyres.rl.wear", 61}, {"tyres.rr.wear", 20}});
  EXPECT_EQ(ask(Q::TyreWear, wear, true), (Clips{"f_worst_fr", "pc61", "c_box_soon"}));
  EXPECT_EQ(ask(Q::TyreWear, wear, false), (Clips{"f_worst_fr", "pc61"}));

  const auto pressures = [](double front, double rear) {
    return max_frame({{"tyres.fl.pressure", front},
                      {"tyres.fr.pressure", front + 1},
                      {"tyres.rl.pressure", rear},
                      {"tyres.rr.pressure", rear}});
  };
  EXPECT_EQ(ask(Q::TyrePressures, pressures(170, 165)),
            (Clips{"f_press_front", "pr171", "f_press_rear", "pr165"}));
  // A rear pressure of 139 cannot be said, and the good front value is then withheld too.
  EXPECT_EQ(ask(Q::TyrePressures, pressures(170, 139)), Clips{"f_no_data"});
}

TEST(MaxAnswers, EngineBrakesAndWeather) {
  // Oil at 1,300 is beyond the highest clip. Unlike the pressures, each part stands for itself, so
  // the water is still answered.
  EXPECT_EQ(ask(Q::EngineTemps, max_frame({{"engine.waterTemp", 92}, {"engine.oilTemp", 1'300}})),
            (Clips{"f_water", "tp92"}));
  EXPECT_EQ(ask(Q::EngineTemps, max_frame()), Clips{"f_no_data"});
  // The hotter wheel speaks for its axle: 400 and 420 give 420, not their average.
  EXPECT_EQ(ask(Q::Brakes, max_frame({{"brakes.fl.temperature", 400},
                                      {"brakes.fr.temperature", 420},
                                      {"brakes.rl.temperature", 300},
                                      {"brakes.rr.temperature", 300}})),
            (Clips{"f_brakes_front", "tp420", "f_brakes_rear", "tp300"}));
  EXPECT_EQ(ask(Q::Weather, max_frame({{"session.airTemperature", 21.4}})),
            (Clips{"f_air", "tp21"}));
  // Track comes before air, and either can be said without the other.
  EXPECT_EQ(ask(Q::Weather,
                max_frame({{"session.trackTemperature", 35}, {"session.airTemperature", 22}})),
            (Clips{"f_track", "tp35", "f_air", "tp22"}));
}

TEST(MaxAnswers, Damage) {
  // The worse side, 12, speaks for the front wing. Engine wear of 39 is left out as ordinary;
  // gearbox wear of 40 is named further down.
  EXPECT_EQ(ask(Q::Damage, max_frame({{"damage.frontWingLeft", 4},
                                      {"damage.frontWingRight", 12},
                                      {"damage.engineWear", 39}})),
            (Clips{"f_dmg_front_wing", "pc12"}));
  // Small values are no damage: 2 on the rear wing is passed over, while a sidepod at 5 is named
  // below.
  EXPECT_EQ(ask(Q::Damage, max_frame({{"damage.frontWingLeft", 1},
                                      {"damage.rearWing", 2},
                                      {"damage.floor", 0},
                                      {"damage.diffuser", 0},
                                      {"damage.sidepod", 0},
                                      {"damage.engineWear", 10},
                                      {"damage.gearboxWear", 3}})),
            Clips{"f_no_damage"});
  // The parts have a fixed order, so the sidepod comes first although the gearbox is worse.
  EXPECT_EQ(ask(Q::Damage, max_frame({{"damage.gearboxWear", 40}, {"damage.sidepod", 5}})),
            (Clips{"f_dmg_sidepod", "pc5", "f_dmg_gearbox", "pc40"}));
  // No readings is not the same as no damage, and must not reassure the driver.
  EXPECT_EQ(ask(Q::Damage, max_frame()), Clips{"f_no_data"});
}

TEST(MaxAnswers, WhenToPit) {
  // Two reasons to stop at once: fuel runs out a lap early and the front left is worn to 71. Fuel
  // comes first, with the laps it still lasts.
  const auto worn = max_frame({{"race.position", 4},
                               {"fuel.surplusLaps", -1},
                               {"fuel.lapsRemaining", 3},
                               {"tyres.fl.wear", 71},
                               {"tyres.fr.wear", 20},
                               {"tyres.rl.wear", 20},
                               {"tyres.rr.wear", 20}});
  EXPECT_EQ(ask(Q::WhenToPit, worn), (Clips{"f_pit_fuel", "fl3", "f_pit_tyres"}));
  // Enough fuel is an answer even without tyre readings. With neither, as in the next case, it is
  // "no data", and without a race the question does not apply.
  EXPECT_EQ(ask(Q::WhenToPit, max_frame({{"race.position", 4}, {"fuel.surplusLaps", 2}}), true),
            (Clips{"f_pit_none", "c_calm"}));
  EXPECT_EQ(ask(Q::WhenToPit, max_frame({{"race.position", 4}})), Clips{"f_no_data"});
  EXPECT_EQ(ask(Q::WhenToPit, max_frame()), Clips{"f_race_only"});
}

TEST(MaxAnswers, BoxReminderSwitchesAndTyreAge) {
  // The number asked for is the lap of the reminder. 0 and 80 cannot be used as laps, so the
  // driver is asked again.
  EXPECT_EQ(ask(Q::BoxReminder, max_frame(), false, {}, {}, 25), (Clips{"f_remind_ok", "vl25"}));
  EXPECT_EQ(ask(Q::BoxReminder, max_frame(), false, {}, {}, 80), Clips{"f_remind_what"});
  EXPECT_EQ(ask(Q::BoxReminder, max_frame(), false, {}, {}, 0), Clips{"f_remind_what"});
  EXPECT_EQ(ask(Q::Quiet, max_frame()), Clips{"f_quiet"});
  EXPECT_EQ(ask(Q::More, max_frame()), Clips{"f_more"});
  // Nothing said earlier is passed in here, so there is nothing to repeat.
  EXPECT_EQ(ask(Q::Repeat, max_frame()), Clips{"f_nothing_repeat"});
  MaxAnswerContext context;
  // Past the last clip the age is held at 60 laps, not refused.
  context.laps_since_stop = 75;
  EXPECT_EQ(ask(Q::TyreAge, max_frame(), false, {}, context), Clips{"ta60"});
}

TEST(MaxAnswerContext, SectorLossRaceBestAndTrend) {
  MaxState state;
  // The newest lap is set against the best time in each sector. Sector one loses 30,020 - 30,000 =
  // 20 ms, sector two 31,200 - 30,400 = 800 ms, and sector three has no time and is skipped. The
  // largest loss gives sector 2.
  max_record_lap(state, 91'000, true, {30'000, 31'000, 30'000});
  max_record_lap(state, 90'500, true, {30'100, 30'400, 30'000});
  max_record_lap(state, 95'000, false, {30'020, 31'200, std::nullopt});  // invalid, still newest
  auto context = max_answer_context(state, max_frame({{"timing.bestLap", 89'000}}), {});
  ASSERT_TRUE(context.sector_loss);
  EXPECT_EQ(context.sector_loss->first, 2u);
  EXPECT_DOUBLE_EQ(context.sector_loss->second, 800);
  EXPECT_EQ(context.race_best_ms, std::nullopt);  // no standings: no race best
  EXPECT_EQ(context.trend, PaceTrend::Flat);      // two valid laps
  // With standings, the driver's own best takes part too: 89,000 beats A's 89,500, and B has no
  // time to compare.
  context = max_answer_context(state, max_frame({{"timing.bestLap", 89'000}}),
                               std::vector{car(1, "A", 89'500), car(2, "B")});
  EXPECT_EQ(context.race_best_ms, 89'000);
  // Losses of 30 ms or less are no answer.
  MaxState close;
  // Only the first sector is given, so the loss of exactly 30 ms there is the only candidate.
  max_record_lap(close, 90'000, true, {30'000});
  max_record_lap(close, 90'030, true, {30'030});
  EXPECT_EQ(max_answer_context(close, max_frame(), {}).sector_loss, std::nullopt);
}

}  // namespace
}  // namespace varnell_core::max
