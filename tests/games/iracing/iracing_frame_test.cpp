// parse_iracing_memory: the variables' channels as one table of cases, the snapshot, the
// texts and the standings.
#include "games/iracing/iracing_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/game_frame_values.h"
#include "support/iracing_images.h"
#include "support/non_finite.h"

namespace varnell_core::games::iracing {
namespace {

using varnell_test::IracingBuffer;
using T = IracingVarType;

using varnell_test::kNaN;

// Holds one expected channel value. NaN doubles as the marker for a missing channel, so a row can
// demand absence as well as a number.
struct Expect {
  const char* channel;
  double value;  // NaN: the channel stays NaN
};

struct ChannelCase {
  const char* why;
  // Receives an empty buffer and adds the variables of the case; whatever it does not add is
  // absent for the parser.
  std::function<void(IracingBuffer&)> vars;
  // Lists just the channels the case is about; other channels of the same frame go unchecked.
  std::vector<Expect> channels;
};

// Variables are tested in small groups because some qualify others. Warning bits 0x30 switch on
// limiter and rev alert by themselves, a pit limiter toggle of 0 overrides the limiter bit, and
// the toggle without the warnings yields nothing. Likewise a lap delta counts only while its OK
// variable is 1. With several session flags set, one wins by rank: 0x9 reports 6, not the yellow
// flag.
TEST(ParseIracingMemory, Channels) {
  // Worked rows: the clutch is inverted, so 1.0 gives 0 percent; steering is the negated ratio -(1
  // / 4) = -0.25; wear is what remains subtracted from 100, so 0.9, 0.8 and 0.7 give 20. Wear and
  // battery accept fractions or percentages, and a battery of 1.0 counts as full, not as 1
  // percent. Wetness runs from 1 to 7 and maps to 0 to 100, which leaves 0 for unknown. A lap
  // fraction above 1 is clamped, a negative one dropped.
  const std::vector<ChannelCase> cases = {
      {"reverse",
       [](auto& b) { b.i("Gear", -1); },
       {{"transmission.gear", 0}, {"flags.inGear", 1}}},
      {"neutral", [](auto& b) { b.i("Gear", 0); }, {{"transmission.gear", 0}, {"flags.inGear", 0}}},
      {"gear 20 as 15",
       [](auto& b) { b.i("Gear", 20); },
       {{"transmission.gear", 15}, {"flags.inGear", 1}}},
      {"no gear", [](auto&) {}, {{"transmission.gear", kNaN}, {"flags.inGear", kNaN}}},
      {"clutch released", [](auto& b) { b.f("Clutch", 1.0); }, {{"inputs.clutch", 0}}},
      {"clutch pressed", [](auto& b) { b.f("Clutch", 0.0); }, {{"inputs.clutch", 100}}},
      {"steering",
       [](auto& b) { b.f("SteeringWheelAngle", 1).f("SteeringWheelAngleMax", 4); },
       {{"inputs.steering", -0.25}}},
      {"steering without a maximum",
       [](auto& b) { b.f("SteeringWheelAngle", 1).f("SteeringWheelAngleMax", 0); },
       {{"inputs.steering", kNaN}}},
      {"pedals clamped",
       [](auto& b) { b.f("Throttle", 1.5).f("Brake", -0.5); },
       {{"inputs.throttle", 100}, {"inputs.brake", 0}}},
      {"lap total 32767",
       [](auto& b) { b.i("SessionLapsTotal", 32'767); },
       {{"timing.totalLaps", kNaN}}},
      {"lap total 1", [](auto& b) { b.i("SessionLapsTotal", 1); }, {{"timing.totalLaps", 1}}},
      {"checkered before yellow",
       [](auto& b) { b.add("SessionFlags", T::BitField, 0x9); },
       {{"session.flag", 6}}},
      {"safety car before blue",
       [](auto& b) { b.add("SessionFlags", T::BitField, 0x4020); },
       {{"session.flag", 8}}},
      {"green", [](auto& b) { b.add("SessionFlags", T::BitField, 0x4); }, {{"session.flag", 1}}},
      {"no flag", [](auto& b) { b.add("SessionFlags", T::BitField, 0); }, {{"session.flag", 0}}},
      {"warnings without the toggle",
       [](auto& b) { b.add("EngineWarnings", T::BitField, 0x30); },
       {{"flags.pitLimiter", 1}, {"flags.revLimitAlert", 1}}},
      {"warnings with the toggle off",
       [](auto& b) { b.add("EngineWarnings", T::BitField, 0x30).f("dcPitSpeedLimiterToggle", 0); },
       {{"flags.pitLimiter", 0}, {"flags.revLimitAlert", 1}}},
      {"the toggle alone",
       [](auto& b) { b.f("dcPitSpeedLimiterToggle", 1); },
       {{"flags.pitLimiter", kNaN}, {"flags.revLimitAlert", kNaN}}},
      {"shift rpm 0 falls back to the red line",
       [](auto& b) { b.f("PlayerCarSLShiftRPM", 0); },
       {{"engine.alertRpmMax", 7'800}}},
      {"rev lights",
       [](auto& b) {
         // The lights run from the first rpm to the blink rpm: (6,500 - 6,000) / (7,000 - 6,000) =
         // 0.5.
         b.f("PlayerCarSLFirstRPM", 6'000).f("PlayerCarSLBlinkRPM", 7'000).f("RPM", 6'500);
       },
       {{"engine.revLights", 0.5}}},
      {"no last lap (0)", [](auto& b) { b.f("LapLastLapTime", 0); }, {{"timing.lastLap", kNaN}}},
      {"no last lap (-1)", [](auto& b) { b.f("LapLastLapTime", -1); }, {{"timing.lastLap", kNaN}}},
      {"last lap rounded",
       [](auto& b) { b.add("LapLastLapTime", T::Double, 83.4567); },
       {{"timing.lastLap", 83'457}}},
      {"delta not OK",
       [](auto& b) { b.f("LapDeltaToBestLap", -0.5).add("LapDeltaToBestLap_OK", T::Bool, 0); },
       {{"delta.game", kNaN}}},
      {"delta OK",
       [](auto& b) { b.f("LapDeltaToBestLap", -0.5).add("LapDeltaToBestLap_OK", T::Bool, 1); },
       {{"delta.game", -500}}},
      {"lap fraction above 1",
       [](auto& b) { b.add("LapDistPct", T::Double, 1.02); },
       {{"timing.lapProgress", 1}}},
      {"negative lap fraction",
       [](auto& b) { b.add("LapDistPct", T::Double, -0.01); },
       {{"timing.lapProgress", kNaN}}},
      {"one tyre zone",
       [](auto& b) { b.f("LFtempCM", 80); },
       {{"tyres.fl.temperature", 80},
        {"tyres.fl.tempInner", kNaN},
        {"tyres.fl.tempMiddle", kNaN},
        {"tyres.fl.tempOuter", kNaN},
        {"tyres.fr.temperature", kNaN}}},
      {"three zones, inner edge by side",
       [](auto& b) {
         // L and R are sides as seen from the car, not inner and outer edges. On a left tyre the
         // inner edge is the right-hand reading, 90.
         b.f("LFtempCL", 70).f("LFtempCM", 80).f("LFtempCR", 90);
         // On the right side of the car the edges swap, so the left-hand reading, 60, is the inner
         // one.
         b.f("RFtempCL", 60).f("RFtempCM", 70).f("RFtempCR", 80);
       },
       {{"tyres.fl.tempInner", 90},
        {"tyres.fl.tempOuter", 70},
        {"tyres.fl.temperature", 80},
        {"tyres.fr.tempInner", 60},
        {"tyres.fr.tempOuter", 80}}},
      {"wear as fractions",
       [](auto& b) { b.f("LFwearL", 0.9).f("LFwearM", 0.8).f("LFwearR", 0.7); },
       {{"tyres.fl.wear", 20}}},
      {"wear as percent",
       [](auto& b) { b.f("RRwearL", 95).f("RRwearM", 90).f("RRwearR", 85); },
       {{"tyres.rr.wear", 10}, {"tyres.fl.wear", kNaN}}},
      {"battery fraction",
       [](auto& b) { b.f("EnergyERSBatteryPct", 0.5); },
       {{"hybrid.battery", 50}}},
      {"battery full", [](auto& b) { b.f("EnergyERSBatteryPct", 1.0); }, {{"hybrid.battery", 100}}},
      {"battery percent",
       [](auto& b) { b.f("EnergyERSBatteryPct", 55); },
       {{"hybrid.battery", 55}}},
      {"dry track", [](auto& b) { b.i("TrackWetness", 1); }, {{"weather.trackWetness", 0}}},
      {"wettest track", [](auto& b) { b.i("TrackWetness", 7); }, {{"weather.trackWetness", 100}}},
      {"wetness 0", [](auto& b) { b.i("TrackWetness", 0); }, {{"weather.trackWetness", kNaN}}},
      {"DRS allowed",
       [](auto& b) { b.i("DRS_Status", 2); },
       {{"flags.drsAllowed", 1}, {"flags.drsActive", 0}}},
      {"DRS active",
       [](auto& b) { b.i("DRS_Status", 3); },
       {{"flags.drsAllowed", 1}, {"flags.drsActive", 1}}},
      {"DRS off",
       [](auto& b) { b.i("DRS_Status", 0); },
       {{"flags.drsAllowed", 0}, {"flags.drsActive", 0}}},
      {"spotter 7", [](auto& b) { b.i("CarLeftRight", 7); }, {{"race.carLeftRight", kNaN}}},
      {"spotter 6", [](auto& b) { b.i("CarLeftRight", 6); }, {{"race.carLeftRight", 6}}},
      {"brake bias out of range",
       [](auto& b) { b.f("dcBrakeBias", 81); },
       {{"car.brakeBias", kNaN}}},
      {"time remaining of 7 days",
       [](auto& b) { b.add("SessionTimeRemain", T::Double, 604'800); },
       {{"session.timeRemaining", kNaN}}},
      {"time remaining",
       [](auto& b) { b.add("SessionTimeRemain", T::Double, 2'400); },
       {{"session.timeRemaining", 2'400'000}}},
      {"accelerations in G",
       [](auto& b) { b.f("LatAccel", 9.80665F).f("VertAccel", 9.80665F); },
       {{"motion.gLateral", static_cast<double>(9.80665F) / 9.80665},
        {"motion.gVertical", static_cast<double>(9.80665F) / 9.80665 - 1}}},
      {"track temperature falls back",
       [](auto& b) { b.f("TrackTemp", 30); },
       {{"session.trackTemperature", 30}}},
      {"car count",
       [](auto& b) {
         // 64 slots start at position 0, which means not classified. Slots 5 and 63 get positions
         // 1 and 2, so the count is 2, and using slot 63 proves that the last one is looked at.
         b.add("CarIdxPosition", T::Int, 0, 64)
             .set("CarIdxPosition", 1, 5)
             .set("CarIdxPosition", 2, 63);
       },
       {{"race.carCount", 2}}},
      {"no car classified",
       [](auto& b) { b.add("CarIdxPosition", T::Int, 0, 8); },
       {{"race.carCount", kNaN}}},
  };
  IracingSessionInfo info;
  // Set for each row, so the row with a shift rpm of 0 has a red line to fall back to. The other
  // session info stays at its defaults.
  info.red_line_rpm = 7'800;
  for (const ChannelCase& c : cases) {
    // A new buffer per case, since a variable left over from the previous row would turn an
    // expected NaN into a number.
    IracingBuffer b;
    c.vars(b);
    const GameFrame f = parse_iracing_memory(b.vars(), b.bytes(), info);
    for (const Expect& e : c.channels) {
      const double got = varnell_test::value(f, e.channel);
      // NaN needs its own branch: EXPECT_NEAR fails whenever either side is NaN, even if both are.
      if (std::isnan(e.value))
        EXPECT_TRUE(std::isnan(got)) << c.why << ": " << e.channel << " = " << got;
      else
        EXPECT_NEAR(got, e.value, 1e-4) << c.why << ": " << e.channel;  // float inputs
    }
  }
}

// With no variables at all, what remains must come from the session info: the fuel capacity, and
// the red line as alert rpm. Anything else that turned finite would show a made-up 0 as a
// measurement.
TEST(ParseIracingMemory, EmptyMap) {
  IracingSessionInfo info;
  info.fuel_capacity_l = 60;
  info.red_line_rpm = 7'800;
  info.sessions = {{0, "Race"}};
  // A driver is listed on purpose: a name alone must not create standings when no positions exist.
  info.drivers = {IracingDriver{.car_idx = 0,
                                .user_name = "A",
                                .car_number = "",
                                .car_name = "",
                                .class_short_name = "",
                                .excluded = false}};
  const GameFrame f = parse_iracing_memory({}, {}, info);
  std::size_t finite = 0;
  // Adds 1 for each finite value, so the total covers the whole channel array, including channels
  // this test does not name.
  for (double v : f.values) finite += std::isfinite(v);
  EXPECT_EQ(finite, 2u);
  EXPECT_EQ(varnell_test::value(f, "fuel.capacity"), 60);
  EXPECT_EQ(varnell_test::value(f, "engine.alertRpmMax"), 7'800);
  model::SessionInput expected;
  expected.last_lap_ms = -1;
  expected.fuel_capacity = 60;
  expected.speed = expected.rpm = std::numeric_limits<float>::quiet_NaN();
  // Speed and rpm are checked for NaN first and then set to 0 on both sides, because a NaN member
  // would make the comparison of the two structs fail even when they match.
  EXPECT_TRUE(std::isnan(f.input.speed) && std::isnan(f.input.rpm));
  model::SessionInput got = f.input;
  got.speed = got.rpm = expected.speed = expected.rpm = 0;
  EXPECT_EQ(got, expected);
  ASSERT_NE(varnell_test::meta(f, "session.type"), nullptr)
      << "session 0 when SessionNum is absent";
  EXPECT_EQ(*varnell_test::meta(f, "session.type"), "race");
  EXPECT_FALSE(f.standings);
  EXPECT_FALSE(f.game_time_ms);
}

// Fills the variables behind the session input in one buffer, parses it, then changes a few and
// parses again. The input uses other conventions than the channels: missing tyres are 0, a missing
// lap is -1 and pedals are bytes.
TEST(ParseIracingMemory, SessionInput) {
  IracingBuffer b;
  b.add("SessionTime", T::Double, 12.5)
      .add("IsOnTrack", T::Bool, 1)
      .i("Lap", 4)
      .i("SessionLapsTotal", 25)
      .f("LapLastLapTime", 83.4567F)
      .f("LapCurrentLapTime", 12.25)
      .i("PlayerCarIdx", 3)
      .f("FuelLevel", 30.5)
      .f("Speed", 50)
      .f("RPM", 7'000)
      .i("Gear", -1)
      .f("Throttle", 0.5)
      .f("Brake", 2)
      .f("LFtempCM", 80)
      .f("RRtempCL", 70)
      .f("RRtempCR", 90)
      .add("LapDistPct", T::Float, 0.25)
      .f("LapDeltaToBestLap", 0.125)
      .add("LapDeltaToBestLap_OK", T::Bool, 1);
  IracingSessionInfo info;
  info.fuel_capacity_l = -1;  // handed on as read
  // The offsets in vars refer to bytes, so both must come from the same buffer in the same state.
  GameFrame f = parse_iracing_memory(b.vars(), b.bytes(), info);
  EXPECT_EQ(f.game_time_ms, 12'500);
  EXPECT_TRUE(f.input.on_track);
  EXPECT_EQ(f.input.lap_count, 4);
  EXPECT_EQ(f.input.total_laps, 25);
  // 83.4567 s is 83,456.7 ms and rounds up; cutting off the fraction would give 83,456.
  EXPECT_EQ(f.input.last_lap_ms, 83'457);
  EXPECT_EQ(f.input.current_lap_ms, 12'250);
  EXPECT_EQ(f.input.car_code, 3);
  EXPECT_EQ(f.input.fuel_level, 30.5F);
  // The raw -1 reaches the session input, while the channel treats a negative capacity as missing.
  EXPECT_EQ(f.input.fuel_capacity, -1.0F);
  EXPECT_TRUE(std::isnan(varnell_test::value(f, "fuel.capacity")));
  EXPECT_EQ(f.input.speed, 50.0F);
  EXPECT_EQ(f.input.gear, 0) << "reverse";
  // 0.5 × 255 = 127.5 is cut to 127, not rounded. The brake value of 2 is first limited to 1,
  // which gives 255.
  EXPECT_EQ(f.input.throttle, 127);
  EXPECT_EQ(f.input.brake, 255);
  // The order is fl, fr, rl, rr. A tyre averages the zones it has: rr lacks the middle one and
  // gets (70 + 90) / 2 = 80.
  EXPECT_EQ(f.input.tyre_temp, (std::array<float, 4>{80, 0, 0, 80}));
  EXPECT_EQ(f.input.lap_fraction, 0.25);
  // 0.125 s is 125 ms, and it gets through because the OK variable is 1.
  EXPECT_EQ(f.input.game_delta_ms, 125);
  EXPECT_FALSE(f.input.position);

  // Adding a name again replaces its value for the next parse. IsOnTrack is still 1 here, so it is
  // the replay variable that takes the car off the track.
  b.add("IsReplayPlaying", T::Bool, 1).i("SessionLapsTotal", 32'767).f("LapLastLapTime", -1);
  f = parse_iracing_memory(b.vars(), b.bytes(), info);
  EXPECT_FALSE(f.input.on_track) << "a replay is not on track";
  // 32,767 stands for no lap limit and becomes 0, where the channel shows NaN.
  EXPECT_EQ(f.input.total_laps, 0);
  EXPECT_EQ(f.input.last_lap_ms, -1);
}

// Matching ignores case, and "Lone QUALIFY" counts as qualifying. "Races" stays unknown, so merely
// containing the word race is not enough.
TEST(ParseIracingMemory, SessionTypeTexts) {
  struct Case {
    const char* type;
    const char* kind;
  };
  const Case cases[] = {{"Lone QUALIFY", "qualifying"}, {"WarmUp", "practice"},
                        {"Practice", "practice"},       {"RACE", "race"},
                        {"Races", "unknown"},           {"Offline Testing", "unknown"}};
  for (const Case& c : cases) {
    IracingBuffer b;
    b.i("SessionNum", 2);
    IracingSessionInfo info;
    // Session 2 stands at index 1 behind a race, so choosing by list position or always taking the
    // first entry would give a wrong kind.
    info.sessions = {{0, "Race"}, {2, c.type}};
    const GameFrame f = parse_iracing_memory(b.vars(), b.bytes(), info);
    ASSERT_NE(varnell_test::meta(f, "session.type"), nullptr) << c.type;
    EXPECT_EQ(*varnell_test::meta(f, "session.type"), c.kind) << c.type;
  }
  IracingBuffer b;
  // A number the list lacks must yield no session type text at all, which differs from the
  // "unknown" of a session that exists with an unrecognised type.
  b.i("SessionNum", 5);
  IracingSessionInfo info;
  info.sessions = {{0, "Race"}};
  info.player_car_name = "Car";
  info.track_display_name = "Track";
  // Selects the entry of drivers whose class becomes vehicle.class; the blanks around "  GT3 " are
  // trimmed.
  info.driver_car_idx = 1;
  info.drivers = {IracingDriver{.car_idx = 1,
                                .user_name = "",
                                .car_number = "",
                                .car_name = "",
                                .class_short_name = "  GT3 ",
                                .excluded = false}};
  const GameFrame f = parse_iracing_memory(b.vars(), b.bytes(), info);
  EXPECT_EQ(f.meta, (std::vector<TextChannel>{{"vehicle.carName", "Car"},
                                              {"vehicle.class", "GT3"},
                                              {"session.trackName", "Track"}}))
      << "no session 5: no session type; no configuration name: the display name alone";
}

// A field of `n` cars, car c in position c + 1, `gap` s per place, on the same lap.
IracingBuffer field(std::size_t n, double gap) {
  // The arrays have 64 slots however small the field is. Slots beyond n keep position 0 and a gap
  // of -1, which mark them as empty.
  IracingBuffer b;
  b.add("CarIdxPosition", T::Int, 0, 64)
      .add("CarIdxF2Time", T::Float, -1, 64)
      .add("CarIdxLapCompleted", T::Int, 5, 64)
      .add("CarIdxBestLapTime", T::Float, 0, 64);
  // For a gap of 1.5, car 2 gets position 3, 3.0 s behind the leader and a best lap of 91.0 s.
  // Gaps by time and gaps by best lap differ on purpose, so a test can tell which source was used.
  for (std::size_t c = 0; c < n; ++c) {
    b.set("CarIdxPosition", static_cast<double>(c + 1), c);
    b.set("CarIdxF2Time", gap * static_cast<double>(c), c);
    b.set("CarIdxBestLapTime", 90 + 0.5 * static_cast<double>(c), c);
  }
  return b;
}

IracingSessionInfo drivers(std::size_t n, std::vector<std::string> classes = {}) {
  IracingSessionInfo info;
  // Offers a race and a practice session, so SessionNum alone decides how the gaps are worked out.
  info.sessions = {{0, "Race"}, {1, "Practice"}};
  for (std::size_t c = 0; c < n; ++c) {
    IracingDriver d;
    d.car_idx = c;
    d.user_name = "Driver " + std::to_string(c);
    // A shorter class list leaves the remaining drivers without a class.
    if (c < classes.size()) d.class_short_name = classes[c];
    info.drivers.push_back(d);
  }
  return info;
}

// Parses variations of a three-car field. Its race gaps are 0, 1,500 and 3,000 ms; the player's
// distances to the cars ahead and behind are differences between neighbouring rows.
TEST(ParseIracingMemory, Standings) {
  IracingBuffer b = field(3, 1.5);
  b.i("PlayerCarIdx", 1).i("SessionNum", 0);
  GameFrame f = parse_iracing_memory(b.vars(), b.bytes(), drivers(3));
  ASSERT_TRUE(f.standings);
  ASSERT_EQ(f.standings->size(), 3u);
  EXPECT_TRUE((*f.standings)[1].player);
  EXPECT_EQ(varnell_test::value(f, "race.gapLeader"), 1'500);
  EXPECT_EQ(varnell_test::value(f, "race.gapAhead"), 1'500);
  EXPECT_EQ(varnell_test::value(f, "race.gapBehind"), 1'500);
  EXPECT_FALSE((*f.standings)[0].class_) << "one class: no classes";

  // Moves the player to the leading car. A leader has no gap ahead or to itself, which must read
  // as missing and not as 0.
  b.i("PlayerCarIdx", 0);
  f = parse_iracing_memory(b.vars(), b.bytes(), drivers(3));
  EXPECT_TRUE(std::isnan(varnell_test::value(f, "race.gapLeader"))) << "the player leads";
  EXPECT_TRUE(std::isnan(varnell_test::value(f, "race.gapAhead")));
  EXPECT_EQ(varnell_test::value(f, "race.gapBehind"), 1'500);

  // Two different class names are enough to make the field multi-class, and then each row carries
  // its class.
  f = parse_iracing_memory(b.vars(), b.bytes(), drivers(3, {"GT3", "GT3", "LMP2"}));
  EXPECT_EQ((*f.standings)[0].class_, "GT3") << "two classes: multi-class";
  EXPECT_EQ((*f.standings)[2].class_, "LMP2");

  b.i("SessionNum", 1);  // practice: gaps from the best laps
  f = parse_iracing_memory(b.vars(), b.bytes(), drivers(3));
  // 90.5 s - 90.0 s = 500 ms, from the best laps. The race gap of the same car would be 1,500.
  EXPECT_EQ((*f.standings)[1].gapMs, 500);

  IracingBuffer unknown = field(3, 1.5);  // no SessionNum: the kind is unknown
  f = parse_iracing_memory(unknown.vars(), unknown.bytes(), drivers(3));
  EXPECT_EQ((*f.standings)[2].gapMs, 3'000) << "the leader's gap 0: the game's gaps stay";
  // -1 takes away the leader's gap only; car 2 still has its 3.0 s. That value is dropped as well,
  // and the best laps give 91.0 - 90.0 = 1,000 ms.
  unknown.set("CarIdxF2Time", -1, 0);
  f = parse_iracing_memory(unknown.vars(), unknown.bytes(), drivers(3));
  EXPECT_EQ((*f.standings)[2].gapMs, 1'000) << "no leader gap: gaps cleared, best laps used";

  // Needs a buffer without the position array, since field always adds it. The listed drivers and
  // the player index do not replace it.
  IracingBuffer none;
  none.i("PlayerCarIdx", 1);
  f = parse_iracing_memory(none.vars(), none.bytes(), drivers(3));
  EXPECT_FALSE(f.standings) << "no CarIdxPosition";
  EXPECT_TRUE(std::isnan(varnell_test::value(f, "race.carCount")));
}

// Calls the row builder directly. Its last two arguments are whether the field is multi-class and
// which car is the player's.
TEST(BuildIracingStanding, Fields) {
  IracingBuffer b = field(2, 0);
  b.add("CarIdxLastLapTime", T::Float, 0, 64)
      .add("CarIdxOnPitRoad", T::Bool, 0, 64)
      .add("CarIdxClassPosition", T::Int, 0, 64)
      .add("CarIdxLapDistPct", T::Float, 1.5, 64);
  // Slot 1 gets usable values while slot 0 keeps the defaults, so the same variables are tested
  // once as missing and once as present.
  b.set("CarIdxOnPitRoad", 1, 1).set("CarIdxLapDistPct", 0.5, 1).set("CarIdxClassPosition", 2, 1);
  IracingDriver d;
  d.car_idx = 0;
  d.user_name = "A";
  d.car_number = "7";
  d.class_short_name = "GT3";
  // The driver has a class, but the false for multi-class keeps it out of the row. Index 0 matches
  // this car and makes it the player's.
  auto s = build_iracing_standing(d, b.vars(), b.bytes(), false, 0);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->gapMs, 0) << "F2Time 0 is a gap of 0";
  EXPECT_FALSE(s->lastLapMs) << "last lap 0 is none";
  EXPECT_FALSE(s->class_);
  EXPECT_FALSE(s->lapFraction) << "1.5 is outside 0..1";
  EXPECT_FALSE(s->classPosition);
  EXPECT_EQ(s->number, "7");
  EXPECT_FALSE(s->team);
  EXPECT_TRUE(s->player);
  d.car_idx = 1;
  // No player index is given, so no car can be the player's, and with multi-class on the class now
  // appears.
  s = build_iracing_standing(d, b.vars(), b.bytes(), true, std::nullopt);
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->inPit);
  EXPECT_EQ(s->lapFraction, 0.5F);
  EXPECT_EQ(s->classPosition, 2u);
  EXPECT_EQ(s->class_, "GT3");
  EXPECT_FALSE(s->player);
  // The field has two cars, so slot 2 is at position 0. An unclassified car gets no row, even when
  // it is the player's.
  d.car_idx = 2;
  EXPECT_FALSE(build_iracing_standing(d, b.vars(), b.bytes(), true, 2)) << "position 0";
}

}  // namespace
}  // namespace varnell_core::games::iracing
