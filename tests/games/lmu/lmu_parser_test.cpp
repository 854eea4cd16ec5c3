// parse_lmu_memory: channel values, the gated extended fields, the flag's precedence, the
// snapshot and the texts, each from a demo block with the fields under test changed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "games/lmu/lmu_memory.h"
#include "normalized/channel_ids.h"
#include "support/lmu_images.h"

namespace varnell_core::games::lmu {
namespace {

using normalized::channel_index;
using varnell_test::block_header;
using varnell_test::block_telemetry;
using varnell_test::block_vehicle;
using varnell_test::ImageWriter;

// The telemetry array and the vehicle scoring array are separate and hold the player at different
// places: telemetry slot 2 here, scoring record 1 below. A test that changes the player's data
// must therefore choose the array as well as the field.
constexpr std::size_t kPlayerTelemetry = 2;  // the demo's player slot
constexpr std::size_t kPlayerVehicle = 1;

// gtest builds a new fixture for each TEST_F, so each test starts from an unchanged demo block.
// Within one test the writes add up: a later frame() sees the earlier changes too, unless they
// were written over.
class LmuParse : public ::testing::Test {
 protected:
  std::vector<std::uint8_t> block = varnell_test::demo_lmu_block();
  // Must stay declared after block, since members are initialised in declaration order. It writes
  // into block itself, which is what frame() reads.
  ImageWriter out{block};

  // Callers spell out T because it sets the type stored at the offset: a bare 0 would be deduced
  // as int, even where the field is one byte, a float or a double.
  template <class T>
  void put_tel(std::size_t field, T v) {
    out.put<T>(block_telemetry(kPlayerTelemetry) + field, v);
  }
  // block_header takes the field's offset as its argument; the other two helpers get the start of
  // a record and add the field to it.
  template <class T>
  void put_hdr(std::size_t field, T v) {
    out.put<T>(block_header(field), v);
  }
  template <class T>
  void put_player(std::size_t field, T v) {
    out.put<T>(block_vehicle(kPlayerVehicle) + field, v);
  }
  // Runs both stages on the block as it is now: read_lmu_block picks the records, parse_lmu_memory
  // converts them. ASSERT_TRUE needs a function returning void, so a refused block is recorded as
  // a failure and an empty frame goes back, without dereferencing the empty record.
  GameFrame frame() {
    const auto record = read_lmu_block(block);
    EXPECT_TRUE(record);
    return record ? parse_lmu_memory(*record) : GameFrame{};
  }
};

// An absent channel holds NaN, which equals nothing, not even itself, so the tests look for
// absence with std::isnan and not with EXPECT_EQ.
double at(const GameFrame& f, std::size_t index) { return f.values[index]; }

// Without a scoring record the lap count comes from the telemetry's own lap number and the pit
// lane flag from the sector's sign bit. Position, lap times and lap progress have no such
// substitute and stay absent; the snapshot marks a missing last lap with -1.
TEST_F(LmuParse, WithoutPlayerScoring) {
  // Neither the player byte nor the id links a scoring record to the telemetry.
  put_player<std::uint8_t>(veh::kIsPlayer, 0);
  // Clearing the player byte alone is not enough: the reader then looks for a record with the
  // telemetry's id, so the id has to differ as well.
  put_player<std::int32_t>(veh::kId, 43);
  put_tel<std::int32_t>(tel::kLapNumber, 6);
  put_tel<std::int32_t>(tel::kSector, -2);  // sign bit: in the pit lane
  GameFrame f = frame();
  EXPECT_EQ(at(f, channel_index("timing.lapCount")), 6);
  EXPECT_EQ(f.input.lap_count, 6);
  EXPECT_TRUE(std::isnan(at(f, channel_index("race.position"))));
  EXPECT_TRUE(std::isnan(at(f, channel_index("timing.bestLap"))));
  EXPECT_TRUE(std::isnan(at(f, channel_index("timing.lastLap"))));
  EXPECT_TRUE(std::isnan(at(f, channel_index("timing.lapProgress"))));
  EXPECT_FALSE(f.input.lap_fraction);
  EXPECT_EQ(f.input.last_lap_ms, -1);
  EXPECT_EQ(at(f, channel_index("flags.inPitLane")), 1);
  for (const auto& [key, text] : f.meta) EXPECT_NE(key, "vehicle.class");

  // The same field without its sign bit gives a definite 0, not an absent channel.
  put_tel<std::int32_t>(tel::kSector, 2);
  EXPECT_EQ(at(frame(), channel_index("flags.inPitLane")), 0);
}

TEST_F(LmuParse, WithPlayerScoring) {
  // Four completed laps put the car on its fifth, hence the lap count of 5 in both the channel and
  // the snapshot.
  put_player<std::int16_t>(veh::kLapsCompleted, 4);
  put_player<double>(veh::kLastLap, 90.0625);  // 90,062.5 ms: the half rounds away from zero
  put_player<double>(veh::kBestLap, 89.5);
  put_player<double>(veh::kLapDistance, 13'626.0 * 2);  // past the lap length: clamped to 1
  put_hdr<double>(hdr::kLapLength, 13'626.0);
  put_player<std::uint8_t>(veh::kInPits, 1);
  // The sign bit is clear, so the pit lane flag expected below can come only from the scoring
  // record's byte.
  put_tel<std::int32_t>(tel::kSector, 1);
  GameFrame f = frame();
  EXPECT_EQ(at(f, channel_index("timing.lapCount")), 5);
  EXPECT_EQ(f.input.lap_count, 5);
  EXPECT_EQ(at(f, channel_index("race.position")), 2);
  EXPECT_EQ(at(f, channel_index("timing.lastLap")), 90'063);
  EXPECT_EQ(f.input.last_lap_ms, 90'063);
  EXPECT_EQ(at(f, channel_index("timing.bestLap")), 89'500);
  EXPECT_EQ(at(f, channel_index("timing.lapProgress")), 1.0);
  EXPECT_EQ(at(f, channel_index("flags.inPitLane")), 1);

  // 1e10 s is 1e13 ms, far above the 2,147,483,647 an int32 can hold. The channel is a double and
  // keeps the full value.
  put_player<double>(veh::kLastLap, 1e10);  // saturates the snapshot's 32-bit field
  f = frame();
  EXPECT_EQ(f.input.last_lap_ms, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(at(f, channel_index("timing.lastLap")), 1e13);
  // A last lap of 0 s counts as no lap yet, so the snapshot gets -1 and not 0.
  put_player<double>(veh::kLastLap, 0);
  EXPECT_EQ(frame().input.last_lap_ms, -1);
}

// Version 0 counts as extended, and it is also the version that read_rf2_maps gives its records.
// Of the others, 13,000 and 14,000 open the fields while 12,000, 1 and -1 keep them absent.
TEST_F(LmuParse, GameVersionGatesTheExtendedFields) {
  put_hdr<double>(hdr::kCurrentTime, 100);
  // Without the extended field the time remaining is 400 − 100 = 300 s, so 300,000 ms.
  put_hdr<double>(hdr::kEndTime, 400);
  // Set to 1 so that a false lap_invalid on a gated version comes from the gate and not from an
  // empty byte.
  put_tel<std::uint8_t>(tel::kLapInvalid, 1);
  put_tel<std::uint8_t>(tel::kAbsActive, 1);
  struct Case {
    std::int32_t version;
    bool extended;
  };
  for (const Case c : {Case{12'000, false}, Case{1, false}, Case{-1, false}, Case{0, true},
                       Case{13'000, true}, Case{14'000, true}}) {
    out.put<std::int32_t>(block::kGameVersion, c.version);
    const GameFrame f = frame();
    // Checks only whether the channel is present, not its value; the id serves the failure
    // message.
    const auto read = [&](std::string_view id, std::size_t index) {
      EXPECT_EQ(!std::isnan(at(f, index)), c.extended) << id << " version " << c.version;
    };
    read("delta.game", channel_index("delta.game"));
    read("flags.absActive", channel_index("flags.absActive"));
    read("flags.tcsActive", channel_index("flags.tcsActive"));
    read("car.tcLevel", channel_index("car.tcLevel"));
    read("car.absLevel", channel_index("car.absLevel"));
    read("car.engineMap", channel_index("car.engineMap"));
    read("hybrid.battery", channel_index("hybrid.battery"));
    read("race.gapBehind", channel_index("race.gapBehind"));
    EXPECT_EQ(f.input.lap_invalid, c.extended);
    EXPECT_EQ(f.input.game_delta_ms.has_value(), c.extended);
    // Time remaining: the header's field when extended, else end − current time.
    EXPECT_EQ(at(f, channel_index("session.timeRemaining")), c.extended ? 3'600'000 : 300'000)
        << c.version;
    // The gap ahead falls back on the scoring record's, unrounded.
    EXPECT_EQ(at(f, channel_index("race.gapAhead")), c.extended ? 1'400 : 1.4 * 1000);
  }
}

// With the telemetry's gap at 0, the scoring record's time behind the next car is used, in
// milliseconds and with its fraction. In first place there is no car ahead, so the channel is
// absent although that time is still in the record.
TEST_F(LmuParse, GapAheadFallback) {
  put_tel<float>(tel::kGapAhead, 0);
  put_player<double>(veh::kTimeBehindNext, 1.2345678);
  EXPECT_EQ(at(frame(), channel_index("race.gapAhead")), 1.2345678 * 1000) << "not rounded";
  put_player<std::uint8_t>(veh::kPosition, 1);
  EXPECT_TRUE(std::isnan(at(frame(), channel_index("race.gapAhead")))) << "the leader";
}

// Each row sets three unrelated fields at once to save frames. Race lengths of 1 and 9,999 laps
// are kept; 0 and 10,000 leave the channel absent and the snapshot at 0.
TEST_F(LmuParse, RangesAndConversions) {
  struct Case {
    const char* why;
    std::int32_t race_laps;
    std::int32_t gear;
    // The channel shows the front share in percent, to one decimal: a rear bias of 0.4375 gives
    // 0.5625, so 56.25, rounded to 56.3. A rear bias of 0 or 1 leaves it absent.
    double rear_bias;
    double total_laps;  // NaN: absent
    std::int32_t input_total_laps;
    double channel_gear;
    // Reverse and neutral both show as gear 0 and only this flag tells them apart: 1 for reverse,
    // 0 for neutral. Gear 20 is capped at 15.
    double in_gear;
    double brake_bias;  // NaN: absent
  };
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"race length 0, reverse, front bias 54", 0, -1, 0.46, nan, 0, 0, 1, 54.0},
      {"race length 10,000, gear 20", 10'000, 20, 0, nan, 0, 15, 1, nan},
      {"race length 1, neutral, rear bias 1", 1, 0, 1, 1, 1, 0, 0, nan},
      {"race length 9,999, gear 3, halves away from zero", 9'999, 3, 0.4375, 9'999, 9'999, 3, 1,
       56.3},
  };
  for (const Case& c : cases) {
    put_hdr<std::int32_t>(hdr::kRaceLaps, c.race_laps);
    put_tel<std::int32_t>(tel::kGear, c.gear);
    put_tel<double>(tel::kRearBrakeBias, c.rear_bias);
    const GameFrame f = frame();
    // Treats two NaNs as equal, so that one check covers both absent and present values. Present
    // values must match exactly, which is why the rounding matters.
    const auto same = [](double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
    EXPECT_TRUE(same(at(f, channel_index("timing.totalLaps")), c.total_laps)) << c.why;
    EXPECT_EQ(f.input.total_laps, c.input_total_laps) << c.why;
    EXPECT_EQ(at(f, channel_index("transmission.gear")), c.channel_gear) << c.why;
    EXPECT_EQ(f.input.gear, c.channel_gear) << c.why;
    EXPECT_EQ(at(f, channel_index("flags.inGear")), c.in_gear) << c.why;
    EXPECT_TRUE(same(at(f, channel_index("car.brakeBias")), c.brake_bias))
        << c.why << ": " << at(f, channel_index("car.brakeBias"));
  }
}

// The phase comes first: 6, 7 and 8 give flags 8, 7 and 6 even with a yellow set. Then a yellow of
// 1 gives 2, and only without it does the player's own flag 6 give 4. In phase 5 with nothing
// shown the flag is 1; a yellow of -1 does not count as a yellow.
TEST_F(LmuParse, FlagPrecedence) {
  struct Case {
    std::uint8_t phase;
    std::int8_t yellow;
    std::uint8_t player_flag;
    double expected;
  };
  const Case cases[] = {
      {6, 1, 6, 8},                               // full-course caution over a yellow
      {7, 1, 0, 7},  {8, 1, 6, 6}, {5, 1, 6, 2},  // yellow over blue
      {5, 0, 6, 4},                               // blue shown to the player
      {5, -1, 0, 1}, {9, 0, 0, 0}, {0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    put_hdr<std::uint8_t>(hdr::kPhase, c.phase);
    put_hdr<std::int8_t>(hdr::kYellow, c.yellow);
    put_player<std::uint8_t>(veh::kFlag, c.player_flag);
    const GameFrame f = frame();
    EXPECT_EQ(at(f, channel_index("session.flag")), c.expected)
        << "phase " << int(c.phase) << " yellow " << int(c.yellow) << " flag "
        << int(c.player_flag);
    // Phase 9 alone pauses the snapshot; its flag is 0, as in phase 0.
    EXPECT_EQ(f.input.paused, c.phase == 9);
  }
}

// The block holds kelvin and the channels Celsius, so the left edge is 100, the centre 90 and the
// right edge 80 on each wheel. The edges differ on purpose: equal ones would hide a swap of inner
// and outer.
TEST_F(LmuParse, TreadTemperaturesByWheelSide) {
  for (std::size_t w = 0; w < 4; ++w) {
    const std::size_t at_wheel = block_telemetry(kPlayerTelemetry) + tel::kWheels + kWheelSize * w;
    out.put<double>(at_wheel + wheel::kTreadLeft, 373.15);
    out.put<double>(at_wheel + wheel::kTreadCentre, 363.15);
    out.put<double>(at_wheel + wheel::kTreadRight, 353.15);
  }
  const GameFrame f = frame();
  // Left wheels (FL, RL): inner is the right edge; right wheels: inner is the left edge.
  const std::size_t inner[] = {
      channel_index("tyres.fl.tempInner"), channel_index("tyres.fr.tempInner"),
      channel_index("tyres.rl.tempInner"), channel_index("tyres.rr.tempInner")};
  const std::size_t outer[] = {
      channel_index("tyres.fl.tempOuter"), channel_index("tyres.fr.tempOuter"),
      channel_index("tyres.rl.tempOuter"), channel_index("tyres.rr.tempOuter")};
  for (std::size_t w = 0; w < 4; ++w) {
    // Wheels run FL, FR, RL, RR, so the even indexes are on the left.
    const bool left = w == 0 || w == 2;
    EXPECT_NEAR(at(f, inner[w]), left ? 80 : 100, 1e-9) << w;
    EXPECT_NEAR(at(f, outer[w]), left ? 100 : 80, 1e-9) << w;
    // The snapshot holds the average of the three bands: (100 + 90 + 80) / 3 = 90.
    EXPECT_NEAR(f.input.tyre_temp[w], 90, 1e-4);
  }
  EXPECT_NEAR(at(f, channel_index("tyres.fl.tempMiddle")), 90, 1e-9);
  EXPECT_NEAR(at(f, channel_index("tyres.rr.temperature")), 90, 1e-9);

  // One edge at 0 K: that band and the average are absent, the snapshot holds 0.
  out.put<double>(block_telemetry(kPlayerTelemetry) + tel::kWheels + wheel::kTreadLeft, 0);
  // The left edge is the outer band on this left wheel. The average is not taken over the two
  // bands that remain.
  const GameFrame g = frame();
  EXPECT_TRUE(std::isnan(at(g, channel_index("tyres.fl.temperature"))));
  EXPECT_TRUE(std::isnan(at(g, channel_index("tyres.fl.tempOuter"))));
  EXPECT_EQ(g.input.tyre_temp[0], 0.0F);
}

// A value the parser does not take leaves its channel NaN. The snapshot's speed and rpm become 0
// instead, and its optional fields stay empty.
TEST_F(LmuParse, NonFiniteAndOutOfRangeValuesStayAbsent) {
  const double inf = std::numeric_limits<double>::infinity();
  // Only the first component is NaN, yet the speed as a whole becomes absent.
  put_tel<double>(tel::kLocalVelocity, std::numeric_limits<double>::quiet_NaN());
  put_tel<double>(tel::kEngineRpm, inf);
  put_tel<double>(tel::kPosition, 1e300);  // finite, but not as single precision
  put_tel<double>(tel::kElapsedTime, inf);
  put_tel<double>(tel::kDelta, 600);
  // One value above 1 and one below 0: both weather channels become absent, where pedals would be
  // clamped.
  put_hdr<double>(hdr::kRain, 1.5);
  put_hdr<double>(hdr::kWetness, -0.1);
  put_hdr<std::int32_t>(hdr::kVehicleCount, 3);
  out.put<double>(block_telemetry(kPlayerTelemetry) + tel::kWheels + wheel::kWear, 1.2);
  out.put<std::uint8_t>(block_telemetry(kPlayerTelemetry) + tel::kWheels + wheel::kRadius, 0);
  // The ABS setting is left alone and still reads 2 below, so the presence byte acts on its own
  // setting only.
  put_tel<std::uint8_t>(tel::kTcSetting + 1, 0);  // the setting is not "present"
  const GameFrame f = frame();
  for (const auto id : {channel_index("vehicle.speed"), channel_index("engine.rpm"),
                        channel_index("motion.position.x"), channel_index("delta.game"),
                        channel_index("weather.rain"), channel_index("weather.trackWetness"),
                        channel_index("tyres.fl.wear"), channel_index("tyres.fl.radius"),
                        channel_index("car.tcLevel"), channel_index("timing.currentLapTimeGame")})
    EXPECT_TRUE(std::isnan(at(f, id))) << normalized::kChannelIds[id];
  for (double v : f.values) EXPECT_FALSE(std::isinf(v));
  // The infinite elapsed time takes with it the game time, the snapshot's current lap time and the
  // game's lap time channel.
  EXPECT_FALSE(f.game_time_ms);
  EXPECT_FALSE(f.input.current_lap_ms);
  EXPECT_EQ(f.input.speed, 0.0F);
  EXPECT_EQ(f.input.rpm, 0.0F);
  EXPECT_FALSE(f.input.position);
  EXPECT_EQ(at(f, channel_index("race.carCount")), 3);
  EXPECT_EQ(at(f, channel_index("car.absLevel")), 2);
}

// Out-of-range pedals and steering move to the nearest limit and do not become absent. A throttle
// of 1.5 becomes 1, which is 100 in the channel and 255 in the snapshot.
TEST_F(LmuParse, PedalsAndSteeringAreClamped) {
  put_tel<double>(tel::kThrottle, 1.5);
  put_tel<double>(tel::kBrake, -0.5);
  put_tel<double>(tel::kClutch, 0.25);
  put_tel<double>(tel::kSteering, -3);
  const GameFrame f = frame();
  EXPECT_EQ(at(f, channel_index("inputs.throttle")), 100);
  EXPECT_EQ(at(f, channel_index("inputs.brake")), 0);
  EXPECT_EQ(at(f, channel_index("inputs.clutch")), 25);
  EXPECT_EQ(at(f, channel_index("inputs.steering")), -1);
  EXPECT_EQ(f.input.throttle, 255);
  EXPECT_EQ(f.input.brake, 0);
}

// A 0 in the first byte empties a text. Car and track name then fall back on other names, while
// the compound and class are left out of the list.
TEST_F(LmuParse, TextFallbacks) {
  put_tel<std::uint8_t>(tel::kCarName, 0);
  out.text(block_header(hdr::kTrackName), 64, "   ");  // white space only: empty
  put_tel<std::uint8_t>(tel::kCompound, 0);
  put_player<std::uint8_t>(veh::kClassName, 0);
  const GameFrame f = frame();
  const std::vector<TextChannel> expected = {{"vehicle.carName", "Demo LMH"},
                                             {"session.trackName", "Le Mans"}};
  // Compares the whole list, so an extra entry or another order fails too.
  EXPECT_EQ(f.meta, expected);
}

}  // namespace
}  // namespace varnell_core::games::lmu
