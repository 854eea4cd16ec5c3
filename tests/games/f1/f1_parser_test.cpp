/*
 * Feeds hand-built datagrams to parse_f1_packet one at a time and checks both the F1State it keeps
 * and the frame it may return. Lap data, status, setup, session and name packets normally just
 * update the state; car telemetry turns that state into a GameFrame, and so do other accepted
 * packets while the session is paused after telemetry. The tests therefore send telemetry last. A
 * new session UID clears the state before the packet is applied. The builders write at byte
 * offsets behind a 29-byte header, and slot 0 is the player unless a test says otherwise.
 */
#include "games/f1/f1_parser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "f1_test_packets.h"
#include "games/f1/f1_tables.h"

namespace varnell_core::games::f1 {
namespace {

using varnell_test::f1::meta;
using varnell_test::f1::Packet;
using varnell_test::f1::value;

using varnell_test::f1::kLapBlock;
using varnell_test::f1::kLapOffset;

// A car-telemetry packet whose player drives at `kmh`.
Packet telemetry(std::uint16_t kmh = 180, std::uint64_t uid = varnell_test::f1::kUid,
                 std::uint8_t player = 0) {
  Packet p(F1PacketId::CarTelemetry, uid, player);
  // Car blocks are 60 bytes long and begin with the speed. An index past the last slot writes into
  // slot 21, at 29 + 60 * 21 = 1289, which is where the parser looks after clamping the same
  // index.
  const std::size_t at = 29 + 60 * std::min<std::size_t>(player, 21);
  p.put<std::uint16_t>(at, kmh);
  return p;
}

// One car's lap data: position, lap number, result status, gap to the car in front and to
// the leader (ms).
struct LapCar {
  std::uint8_t position;
  std::uint16_t gap_ahead = 0;
  std::uint16_t gap_leader = 0;
  std::uint8_t result_status = 2;
  std::uint8_t lap = 3;
};

// Cars fill the slots in list order, so the first entry is the player: {{2}, {1}} puts the player
// second behind the car in slot 1.
Packet lap_data(std::initializer_list<LapCar> cars, std::uint64_t uid = varnell_test::f1::kUid) {
  Packet p(F1PacketId::LapData, uid);
  std::size_t i = 0;
  for (const LapCar& c : cars) {
    const std::size_t at = kLapOffset + kLapBlock * i++;
    // These are the millisecond parts of the gaps, at most 65,535. The whole minutes have a byte
    // of their own, which stays 0 here.
    p.put<std::uint16_t>(at + 14, c.gap_ahead).put<std::uint16_t>(at + 17, c.gap_leader);
    p.put<std::uint8_t>(at + 32, c.position).put<std::uint8_t>(at + 33, c.lap);
    p.put<std::uint8_t>(at + 44, 4).put<std::uint8_t>(at + 45, c.result_status);
  }
  return p;
}

Packet car_status(std::uint8_t actual, std::uint8_t visual,
                  std::uint64_t uid = varnell_test::f1::kUid) {
  Packet p(F1PacketId::CarStatus, uid);
  // Fills the player's slot alone; the other cars keep zero bytes.
  p.put<std::uint8_t>(29 + 25, actual).put<std::uint8_t>(29 + 26, visual);
  return p;
}

Packet session(std::uint8_t session_type) {
  Packet p(F1PacketId::Session);
  p.put<std::uint8_t>(35, session_type);
  return p;
}

GameFrame frame_of(F1State& state, const Packet& packet) {
  // Uses EXPECT and falls back to an empty frame because ASSERT cannot be used in a function that
  // returns a value.
  auto frame = parse_f1_packet(state, packet);
  EXPECT_TRUE(frame.has_value());
  return frame ? std::move(*frame) : GameFrame{};
}

TEST(F1Parser, RefusedDatagramsGiveNoFrameAndChangeNothing) {
  F1State state;
  ASSERT_TRUE(parse_f1_packet(state, telemetry()));
  // Lap data is accepted but gives no frame, as the session is not paused. It leaves the state
  // with content that a refused datagram could damage.
  ASSERT_TRUE(parse_f1_packet(state, lap_data({{2}, {1}})) == std::nullopt);
  const F1State before = state;

  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* why;
  };
  Packet motion(F1PacketId::Motion, 999);  // a new UID would reset the state
  // The size must match exactly, so both one byte less and one byte more than 1,349 are tried.
  std::vector<std::uint8_t> short_motion = motion.bytes(), long_motion = motion.bytes();
  short_motion.pop_back();
  long_motion.push_back(0);
  Packet old_format = telemetry(200, 999);
  old_format.put<std::uint16_t>(0, 2024);
  const std::vector<Case> cases = {
      {short_motion, "motion of 1,348 bytes"},
      {long_motion, "motion of 1,350 bytes"},
      {old_format.bytes(), "packet format 2024"},
      {std::vector<std::uint8_t>(old_format.bytes().begin(), old_format.bytes().begin() + 6),
       "6 bytes"},
      {{}, "empty"},
      {[] {
         Packet p(F1PacketId::Event, 999);
         // The buffer keeps the size of an event packet, so the id byte is the sole reason to
         // refuse it.
         p.put<std::uint8_t>(6, 8);  // id 8 is never accepted
         return p.bytes();
       }(),
       "packet id 8"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(parse_f1_packet(state, c.bytes).has_value()) << c.why;
    // Comparing the whole state also covers the session UID: had one of the datagrams with UID 999
    // got past the checks, the reset would show here.
    EXPECT_TRUE(state == before) << c.why;
  }
  F1State fresh;
  EXPECT_FALSE(parse_f1_packet(fresh, short_motion));
  EXPECT_TRUE(fresh.cars.empty()) << "no slots before the first accepted packet";
}

TEST(F1Parser, EventChangesOnlySessionAndPlayerIndexAndFramesOnlyWhilePaused) {
  F1State state;
  ASSERT_TRUE(parse_f1_packet(state, telemetry()));
  EXPECT_FALSE(parse_f1_packet(state, session(15)));
  F1State expected = state;
  // The player index sits in the header, so even an event packet, whose body changes nothing,
  // moves it from 0 to 5.
  expected.player_car_index = 5;
  EXPECT_FALSE(parse_f1_packet(state, Packet(F1PacketId::Event, varnell_test::f1::kUid, 5)));
  EXPECT_TRUE(state == expected);

  Packet paused = session(15);
  // Byte 43 is the pause flag of the session packet. It stays in the state, so the event packet
  // sent afterwards gives a frame as well.
  paused.put<std::uint8_t>(43, 1);
  const auto frame = parse_f1_packet(state, paused);
  ASSERT_TRUE(frame) << "paused after telemetry: every packet frames";
  EXPECT_TRUE(frame->input.paused);
  EXPECT_TRUE(parse_f1_packet(state, Packet(F1PacketId::Event)));

  // A new UID: reset first, then the new UID is kept (telemetry no longer seen, not paused).
  EXPECT_FALSE(parse_f1_packet(state, Packet(F1PacketId::Event, 1234, 3)));
  // Built by hand so that the comparison proves nothing else survived: just the new UID, empty car
  // slots and the player index of the new header.
  F1State reset;
  reset.session_uid = 1234;
  reset.cars.assign(kF1Cars, F1Car{});
  reset.player_car_index = 3;
  EXPECT_TRUE(state == reset);

  // Paused but no telemetry in this session: no frame.
  Packet paused_new(F1PacketId::Session, 1234);
  paused_new.put<std::uint8_t>(43, 1);
  // A pause needs telemetry from the same session, because otherwise there would be no car values
  // to put into the frame.
  EXPECT_FALSE(parse_f1_packet(state, paused_new));
}

TEST(F1Parser, TelemetryBeforeLapData) {
  F1State state;
  const GameFrame frame = frame_of(state, telemetry(180));
  // 180 km/h divided by 3.6 is 50 m/s.
  EXPECT_DOUBLE_EQ(value(frame, "vehicle.speed"), 50);
  EXPECT_FALSE(frame.input.on_track);
  EXPECT_FALSE(frame.input.current_lap_ms);
  // Values whose packet has not arrived are NaN, not 0, so a reader can tell "unknown" from a real
  // zero such as an empty tank.
  for (const char* id : {"timing.lapCount", "timing.lastLap", "timing.currentLapTimeGame",
                         "race.position", "race.gapAhead", "race.gapBehind", "race.gapLeader",
                         "flags.inPitLane", "fuel.level", "tyres.fl.wear", "motion.position.x"})
    EXPECT_TRUE(std::isnan(value(frame, id))) << id;
  EXPECT_FALSE(frame.standings);
  ASSERT_TRUE(frame.game_time_ms);
  EXPECT_DOUBLE_EQ(*frame.game_time_ms, 12'500);
  EXPECT_EQ(frame.input.session_key, "f1:000000000000004d");
}

TEST(F1Parser, PlayerIndexIsClampedToTheLastSlot) {
  F1State state;
  Packet p = telemetry(36, varnell_test::f1::kUid, 50);  // speed written into slot 21
  p.put<std::uint16_t>(29, 360);                         // slot 0 would read 100 m/s
  const GameFrame frame = frame_of(state, p);
  // The state stores the clamped index, so code that uses it later to pick a slot stays within the
  // cars.
  EXPECT_EQ(state.player_car_index, 21u);
  EXPECT_DOUBLE_EQ(value(frame, "vehicle.speed"), 10);
}

TEST(F1Parser, NewSessionUidClearsNamesSetupAndCompounds) {
  F1State state;
  Packet names(F1PacketId::Participants);
  // Participant blocks start at byte 30 and are 57 bytes long, with the team at 3 and the name at
  // 7. The second text therefore names the car in slot 1.
  names.put<std::uint8_t>(30 + 3, 1).text(30 + 7, "DEMO DRIVER").text(30 + 57 + 7, "AI");
  Packet setup(F1PacketId::CarSetups);
  // One non-zero wing value is enough for the setup to count as present.
  setup.put<std::uint8_t>(29, 28);
  EXPECT_FALSE(parse_f1_packet(state, names));
  EXPECT_FALSE(parse_f1_packet(state, setup));
  EXPECT_FALSE(parse_f1_packet(state, car_status(17, 17)));
  EXPECT_FALSE(parse_f1_packet(state, lap_data({{2}, {1}})));
  GameFrame frame = frame_of(state, telemetry());
  EXPECT_EQ(*meta(frame, "tyres.compound"), "Medium (C4)");
  EXPECT_EQ(*meta(frame, "vehicle.carName"), "Ferrari \u2014 DEMO DRIVER");
  EXPECT_NE(meta(frame, "car.setup"), nullptr);
  ASSERT_TRUE(frame.standings);
  EXPECT_EQ(frame.standings->at(1).name, "DEMO DRIVER");

  // UID 88 starts a new session. The reset comes before the telemetry is applied, so this frame
  // holds the new speed but no name, setup, compound or standings from UID 77.
  frame = frame_of(state, telemetry(180, 88));
  EXPECT_TRUE(frame.meta.empty());
  EXPECT_FALSE(frame.standings);
  for (const F1Car& car : state.cars) {
    EXPECT_TRUE(car.driver_name.empty());
    EXPECT_FALSE(car.compound);
  }
  EXPECT_TRUE(std::isnan(value(frame, "fuel.level")));

  // The new session fills up again from its own packets. The visual byte 16 gives "Soft" and the
  // actual byte 17 gives "C4".
  EXPECT_FALSE(parse_f1_packet(state, car_status(17, 16, 88)));
  frame = frame_of(state, telemetry(180, 88));
  EXPECT_EQ(*meta(frame, "tyres.compound"), "Soft (C4)");
}

TEST(F1Parser, Compounds) {
  struct Case {
    std::uint8_t actual, visual;
    const char* text;  // nullptr: no tyres.compound entry
  };
  // The visual code gives the name and the actual code the C number: 17 with 18 is "Medium (C3)".
  // When one of the two is unknown the other stands alone, as with "Wet" or "C6", and when both
  // are, the text is empty.
  const Case cases[] = {
      {18, 17, "Medium (C3)"}, {0, 8, "Wet"},         {30, 0, nullptr},
      {22, 0, "C6"},           {16, 7, "Inter (C5)"},
  };
  for (const Case& c : cases) {
    F1State state;
    Packet status = car_status(c.actual, c.visual);
    // Status blocks are 55 bytes long. The same codes go into slot 4 to show that compounds are
    // kept for other cars too, not just for the player.
    status.put<std::uint8_t>(29 + 55 * 4 + 25, c.actual)
        .put<std::uint8_t>(29 + 55 * 4 + 26, c.visual);
    EXPECT_FALSE(parse_f1_packet(state, status));
    const GameFrame frame = frame_of(state, telemetry());
    const std::string* text = meta(frame, "tyres.compound");
    EXPECT_EQ(f1_compound_text(c.actual, c.visual), c.text ? c.text : "");
    if (c.text) {
      ASSERT_NE(text, nullptr) << int(c.actual) << "/" << int(c.visual);
      EXPECT_EQ(*text, c.text);
      EXPECT_EQ(state.cars[4].compound, c.text);
    } else {
      EXPECT_EQ(text, nullptr);
      EXPECT_FALSE(state.cars[4].compound);
      EXPECT_FALSE(std::isnan(value(frame, "fuel.level"))) << "car status is seen all the same";
    }
  }
}

TEST(F1Parser, SetupWithZeroCheckedBytesRemovesTheSetup) {
  F1State state;
  Packet setup(F1PacketId::CarSetups);
  setup.put<std::uint8_t>(29, 28).put<std::uint8_t>(29 + 27, 57);
  // The floats are front camber at 4, front toe at 12 and fuel load at 46.
  setup.put<float>(29 + 4, -3.2F).put<float>(29 + 12, 0.05F).put<float>(29 + 46, 20.0F);
  EXPECT_FALSE(parse_f1_packet(state, setup));
  GameFrame frame = frame_of(state, telemetry());
  const std::string* text = meta(frame, "car.setup");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->substr(0, 64),
            R"([{"key":"frontWing","value":28.0},{"key":"rearWing","value":0.0})");
  // The float -3.2 widened to double is about -3.20000005. The text must show the short form, so
  // the value cannot simply be widened and printed.
  EXPECT_NE(text->find(R"({"key":"frontCamber","value":-3.2})"), std::string::npos) << *text;
  EXPECT_NE(text->find(R"({"key":"frontToe","value":0.05})"), std::string::npos) << *text;
  EXPECT_NE(text->find(R"({"key":"brakeBias","value":57.0})"), std::string::npos) << *text;
  ASSERT_TRUE(state.setup);
  EXPECT_EQ(state.setup->items.size(), 23u);
  // The order of the items is part of the result: the JSON and this index both depend on it.
  EXPECT_EQ(state.setup->items[17].key, "tyrePressureFL");
  EXPECT_EQ(state.setup->items.back().key, "fuelLoad");

  // The thirteen checked bytes 0: no setup, although the floats and the ballast are not 0.
  Packet empty(F1PacketId::CarSetups);
  empty.put<float>(29 + 4, -3.2F).put<float>(29 + 37, 25.0F).put<std::uint8_t>(29 + 45, 6);
  EXPECT_FALSE(parse_f1_packet(state, empty));
  // The earlier setup was in the state, so its absence now shows that an empty packet removes it
  // instead of being ignored.
  frame = frame_of(state, telemetry());
  EXPECT_EQ(meta(frame, "car.setup"), nullptr);
}

TEST(F1Parser, SetupLeavesOutNonFiniteValues) {
  F1State state;
  Packet setup(F1PacketId::CarSetups);
  // The wing value 1 makes the setup count as present. Rear camber and fuel load are not finite,
  // which leaves 21 of the 23 items.
  setup.put<std::uint8_t>(29, 1).put<float>(29 + 8, NAN).put<float>(29 + 46, INFINITY);
  EXPECT_FALSE(parse_f1_packet(state, setup));
  ASSERT_TRUE(state.setup);
  EXPECT_EQ(state.setup->items.size(), 21u);
  // JSON has no notation for NaN or infinity, so such a value has to be left out of the text as
  // well as the list.
  EXPECT_EQ(state.setup->json.find("rearCamber"), std::string::npos);
}

Packet forecast(std::uint8_t session_type,
                std::initializer_list<std::array<std::uint8_t, 3>> samples) {
  Packet p = session(session_type);
  p.put<std::uint8_t>(155, static_cast<std::uint8_t>(samples.size()));
  std::size_t k = 0;
  for (const auto& s : samples) {
    // Samples are 8 bytes long and start at 156, behind the count. They hold the session type at
    // 0, the minutes ahead at 1 and the rain percentage at 7.
    const std::size_t at = 156 + 8 * k++;
    p.put<std::uint8_t>(at, s[0]).put<std::uint8_t>(at + 1, s[1]).put<std::uint8_t>(at + 7, s[2]);
  }
  return p;
}

TEST(F1Parser, ForecastTakesTheEarliestSampleOfTheSessionType) {
  struct Case {
    Packet packet;
    double in10, in30;  // NaN: absent
    const char* why;
  };
  // In the first case the samples of type 15 lie 5, 15 and 45 minutes ahead. The earliest at 10 or
  // more is 15, giving 30 percent, and the earliest at 30 or more is 45, giving 60. The sample at
  // 30 minutes belongs to type 1 and is passed over. The third case is out of order, so the
  // earliest time must be searched for, not taken from the list order.
  const Case cases[] = {
      {forecast(15, {{15, 5, 10}, {15, 15, 30}, {15, 45, 60}, {1, 30, 90}}), 30, 60, "example"},
      {forecast(15, {{15, 5, 10}, {15, 15, 30}, {1, 30, 90}}), 30, NAN, "none of type 15 at 30+"},
      {forecast(15, {{15, 30, 20}, {15, 10, 120}, {15, 30, 50}}), 100, 20,
       "earliest sample wins a tie; rain at most 100"},
      {forecast(15, {}), NAN, NAN, "no samples"},
  };
  for (const Case& c : cases) {
    F1State state;
    EXPECT_FALSE(parse_f1_packet(state, c.packet));
    const GameFrame frame = frame_of(state, telemetry());
    const double in10 = value(frame, "weather.rainIn10"), in30 = value(frame, "weather.rainIn30");
    // NaN is never equal to itself, so a missing value needs its own check.
    if (std::isnan(c.in10))
      EXPECT_TRUE(std::isnan(in10)) << c.why;
    else
      EXPECT_EQ(in10, c.in10) << c.why;
    if (std::isnan(c.in30))
      EXPECT_TRUE(std::isnan(in30)) << c.why;
    else
      EXPECT_EQ(in30, c.in30) << c.why;
  }
  // Only the first 64 samples count, even when the count byte says more.
  Packet many = session(15);
  many.put<std::uint8_t>(155, 200);
  // This is the 65th sample and the only one of the right type. If it were read, both forecasts
  // would be 80, so an empty value proves the limit.
  many.put<std::uint8_t>(156 + 8 * 64, 15).put<std::uint8_t>(156 + 8 * 64 + 1, 40);
  many.put<std::uint8_t>(156 + 8 * 64 + 7, 80);
  for (std::size_t k = 0; k < 64; ++k) many.put<std::uint8_t>(156 + 8 * k, 3);  // other type
  F1State state;
  EXPECT_FALSE(parse_f1_packet(state, many));
  EXPECT_FALSE(state.rain_in_10_pct);
}

TEST(F1Parser, SessionValues) {
  struct Case {
    std::uint8_t weather, safety_car;
    std::int8_t fia;
    double rain, flag;
  };
  // Weather codes up to 2 are dry, and from there rain rises by a third for each code: 3 gives
  // 33.3, 4 gives 66.7 and 5 gives 100, while the unknown 7 gives NaN. The flag is 8 whenever the
  // safety-car byte is set, whatever the marshals show; otherwise the car's own flag decides, with
  // -1 and 0 both giving 0.
  const Case cases[] = {
      {4, 2, 3, 200.0 / 3, 8}, {7, 0, 3, NAN, 2}, {0, 0, 1, 0, 1},  {2, 0, 2, 0, 4},
      {3, 0, 4, 100.0 / 3, 7}, {5, 1, 1, 100, 8}, {1, 0, -1, 0, 0}, {1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    F1State state;
    Packet s = session(15);
    s.put<std::uint8_t>(29, c.weather).put<std::uint8_t>(153, c.safety_car);
    // The track temperature is a signed byte, so -5 must not turn into 251. A total of 0 laps
    // means none is known and becomes NaN.
    s.put<std::int8_t>(30, -5).put<std::int8_t>(31, 24).put<std::uint8_t>(32, 0);
    // The remaining time is sent in seconds and comes out as 600,000 ms; track 11 is Monza.
    s.put<std::uint16_t>(38, 600).put<std::int8_t>(36, 11);
    Packet status = car_status(17, 17);
    status.put<std::int8_t>(29 + 28, c.fia);
    EXPECT_FALSE(parse_f1_packet(state, s));
    EXPECT_FALSE(parse_f1_packet(state, status));
    const GameFrame frame = frame_of(state, telemetry());
    const double rain = value(frame, "weather.rain");
    if (std::isnan(c.rain))
      EXPECT_TRUE(std::isnan(rain)) << int(c.weather);
    else
      EXPECT_NEAR(rain, c.rain, 1e-9) << int(c.weather);
    EXPECT_EQ(value(frame, "session.flag"), c.flag) << int(c.safety_car) << "/" << int(c.fia);
    EXPECT_EQ(value(frame, "session.trackTemperature"), -5);
    EXPECT_EQ(value(frame, "session.timeRemaining"), 600'000);
    EXPECT_TRUE(std::isnan(value(frame, "timing.totalLaps")));
    EXPECT_EQ(*meta(frame, "session.trackName"), "Monza");
    EXPECT_EQ(*meta(frame, "session.type"), "race");
  }
}

TEST(F1Parser, GapsOfTheLeaderAndOfACarWithoutGap) {
  F1State state;
  // The player leads: neither gap ahead nor gap to the leader.
  EXPECT_FALSE(parse_f1_packet(state, lap_data({{1, 900, 900}, {2, 1500, 1500}})));
  GameFrame frame = frame_of(state, telemetry());
  EXPECT_TRUE(std::isnan(value(frame, "race.gapAhead")));
  EXPECT_TRUE(std::isnan(value(frame, "race.gapLeader")));
  // The gap behind is not sent as such. It is the gap ahead reported by the car one place further
  // back, here 1500 ms from P2.
  EXPECT_EQ(value(frame, "race.gapBehind"), 1500);
  EXPECT_EQ(value(frame, "race.position"), 1);

  // The car in P2 reports 0 ms to the car in front: no gap behind.
  EXPECT_FALSE(parse_f1_packet(state, lap_data({{1}, {2, 0, 0}})));
  frame = frame_of(state, telemetry());
  EXPECT_TRUE(std::isnan(value(frame, "race.gapBehind")));

  // Whole minutes count: 2 min 3.5 s.
  Packet p = lap_data({{2}, {1}, {3, 400}});
  // Writes into the player's own block: 2 * 60,000 + 3,500 = 123,500 ms.
  p.put<std::uint16_t>(29 + 14, 3500).put<std::uint8_t>(29 + 16, 2);
  EXPECT_FALSE(parse_f1_packet(state, p));
  frame = frame_of(state, telemetry());
  EXPECT_EQ(value(frame, "race.gapAhead"), 123'500);
  EXPECT_EQ(value(frame, "race.gapBehind"), 400);
  EXPECT_TRUE(frame.input.on_track);
  // With lap data received, a lap time of 0 is a real value, unlike the missing one before any lap
  // data.
  EXPECT_EQ(frame.input.current_lap_ms, 0.0);
}

TEST(F1Parser, CarNameAndCarCode) {
  struct Case {
    std::uint8_t team;
    const char* name;
    const char* car_name;  // nullptr: no vehicle.carName
    std::int32_t car_code;
  };
  // The name joins team and driver and makes do with either of them. Team 50 has no name, so the
  // driver stands alone, and without a driver there is no entry. The car code is the team plus one
  // even for unknown teams, except that 255 gives 0.
  const Case cases[] = {
      {155, "DEMO DRIVER", "Konnersport \u2014 DEMO DRIVER", 156},
      {50, "", nullptr, 51},
      {50, "Someone", "Someone", 51},
      {8, "", "McLaren", 9},
      {255, "", nullptr, 0},
  };
  for (const Case& c : cases) {
    F1State state;
    Packet names(F1PacketId::Participants);
    names.put<std::uint8_t>(30 + 3, c.team).text(30 + 7, c.name);
    EXPECT_FALSE(parse_f1_packet(state, names));
    const GameFrame frame = frame_of(state, telemetry());
    const std::string* text = meta(frame, "vehicle.carName");
    if (c.car_name) {
      ASSERT_NE(text, nullptr) << int(c.team);
      EXPECT_EQ(*text, c.car_name);
    } else {
      EXPECT_EQ(text, nullptr) << int(c.team);
    }
    EXPECT_EQ(frame.input.car_code, c.car_code) << int(c.team);
  }
}

TEST(F1Parser, SessionKeyIsTheUidInSixteenHexDigits) {
  F1State state;
  EXPECT_EQ(frame_of(state, telemetry(0, 1'592'652'069)).input.session_key, "f1:000000005eedf125");
  // The second UID goes into the same state, so the key has to follow the change of session. The
  // first one shows the padding with zeros up to 16 digits.
  EXPECT_EQ(frame_of(state, telemetry(0, 0xFEDCBA9876543210)).input.session_key,
            "f1:fedcba9876543210");
  F1State zero;
  // A UID of 0 identifies no session, so there is no key instead of a key made of zeros.
  EXPECT_FALSE(frame_of(zero, telemetry(0, 0)).input.session_key);
}

TEST(F1Parser, TelemetryChannelsAndSnapshot) {
  F1State state;
  Packet t = telemetry(144);
  constexpr std::size_t at = 29;
  // The brake value 1.5 is beyond full travel and must be limited, so the snapshot shows 255.
  t.put<float>(at + 2, 0.5F).put<float>(at + 6, -0.25F).put<float>(at + 10, 1.5F);
  t.put<std::uint8_t>(at + 14, 40).put<std::int8_t>(at + 15, -1).put<std::uint16_t>(at + 16, 11000);
  t.put<std::uint8_t>(at + 18, 1).put<std::uint8_t>(at + 19, 80);
  // Wire order RL RR FL FR.
  for (std::size_t w = 0; w < 4; ++w) {
    // Each value contains its wire index, so a swapped wheel would show: front left is index 2 and
    // therefore has brakes at 502, tyres at 92 and a pressure of 22.
    t.put<std::uint16_t>(at + 22 + 2 * w, static_cast<std::uint16_t>(500 + w));
    t.put<std::uint8_t>(at + 30 + w, static_cast<std::uint8_t>(90 + w));
    t.put<float>(at + 40 + 4 * w, 20.0F + static_cast<float>(w));
  }
  // Also in wire order: rear left gets 1, rear right 8, front left 4 and front right 12.
  t.put<std::uint8_t>(at + 56, 1).put<std::uint8_t>(at + 57, 8).put<std::uint8_t>(at + 58, 4);
  t.put<std::uint8_t>(at + 59, 12);
  // The suggested gear belongs to the packet and not to a car; it sits behind the car blocks, in
  // the last byte.
  t.put<std::int8_t>(1351, 7);
  const GameFrame frame = frame_of(state, t);
  EXPECT_DOUBLE_EQ(value(frame, "vehicle.speed"), 40);
  // Reverse arrives as -1 but is gear 0 in the frame.
  EXPECT_EQ(value(frame, "transmission.gear"), 0);
  EXPECT_EQ(value(frame, "flags.inGear"), 1) << "reverse is in gear";
  EXPECT_EQ(value(frame, "transmission.suggestedGear"), 7);
  EXPECT_DOUBLE_EQ(value(frame, "engine.revLights"), 0.8);
  EXPECT_EQ(value(frame, "inputs.throttle"), 50);
  EXPECT_EQ(value(frame, "inputs.steering"), -0.25);
  EXPECT_EQ(value(frame, "inputs.clutch"), 40);
  EXPECT_EQ(value(frame, "flags.drsActive"), 1);
  EXPECT_EQ(value(frame, "brakes.fl.temperature"), 502);
  EXPECT_EQ(value(frame, "brakes.rr.temperature"), 501);
  EXPECT_EQ(value(frame, "tyres.fr.temperature"), 93);
  EXPECT_EQ(value(frame, "tyres.rl.temperature"), 90);
  // The packet gives psi, and one psi is 6.894757 kPa.
  EXPECT_DOUBLE_EQ(value(frame, "tyres.fl.pressure"), 22 * 6.894757);
  EXPECT_EQ(value(frame, "surface.fl"), 5) << "gravel";
  EXPECT_TRUE(std::isnan(value(frame, "surface.fr"))) << "code 12";
  EXPECT_EQ(value(frame, "surface.rl"), 2) << "rumble strip";
  EXPECT_TRUE(std::isnan(value(frame, "surface.rr"))) << "water";
  EXPECT_EQ(frame.input.gear, 0);
  // Half throttle is 0.5 * 255 = 127.5, and the fraction is dropped.
  EXPECT_EQ(frame.input.throttle, 127);
  EXPECT_EQ(frame.input.brake, 255);
  EXPECT_EQ(frame.input.rpm, 11000);
  // The snapshot lists front left, front right, rear left, rear right, so the wire values 90 to 93
  // appear with the axles exchanged.
  EXPECT_EQ(frame.input.tyre_temp, (std::array<float, 4>{92, 93, 90, 91}));
  EXPECT_EQ(frame.input.fuel_level, 0) << "before car status";
}

TEST(F1Parser, SurfaceTable) {
  // Indexed by wire code. Several codes share one surface, and NaN marks codes without one;
  // numbers past the table, such as 255, must give NaN too.
  const double expected[] = {1, 2, 1, 3, 5, 3, 5, 4, NAN, 1, 1, 2, NAN, NAN};
  for (std::uint8_t wire = 0; wire < 14; ++wire) {
    if (std::isnan(expected[wire]))
      EXPECT_TRUE(std::isnan(f1_surface_code(wire))) << int(wire);
    else
      EXPECT_EQ(f1_surface_code(wire), expected[wire]) << int(wire);
  }
  EXPECT_TRUE(std::isnan(f1_surface_code(255)));
}

TEST(F1Parser, NameTables) {
  EXPECT_EQ(f1_team_name(0), "Mercedes");
  EXPECT_EQ(f1_team_name(194), "Sauber");
  EXPECT_EQ(f1_team_name(129), "Konnersport");
  EXPECT_EQ(f1_team_name(154), "APXGP");
  EXPECT_EQ(f1_team_name(104), "F1 Custom Team");
  EXPECT_FALSE(f1_team_name(10));
  EXPECT_FALSE(f1_team_name(255));
  EXPECT_EQ(f1_track_name(6), "Montréal");
  EXPECT_EQ(f1_track_name(32), "Lusail");
  EXPECT_EQ(f1_track_name(41), "Zandvoort (reverse)");
  // The track number is signed and the table has gaps, so negative numbers, holes and values past
  // the end must each give no name.
  for (int id : {-1, 33, 38, 42, 127}) EXPECT_FALSE(f1_track_name(id)) << id;
  EXPECT_EQ(f1_session_type_text(0), "unknown");
  EXPECT_EQ(f1_session_type_text(14), "qualifying");
  EXPECT_EQ(f1_session_type_text(18), "timeTrial");
  EXPECT_EQ(f1_session_type_text(19), "unknown");
}

TEST(F1Parser, EveryKindFilledWithOnesStaysWithinTheFrame) {
  // 0xFF everywhere: NaN floats, the largest counts and offsets.
  F1State state;
  for (const F1PacketKind& kind : kF1PacketKinds) {
    std::vector<std::uint8_t> bytes(kind.size, 0xFF);
    bytes[0] = 0xE9;  // 2025
    bytes[1] = 0x07;
    // Format, id and length are correct, so the packet gets past the checks and the 0xFF bytes
    // reach the code that reads the body.
    bytes[6] = static_cast<std::uint8_t>(kind.id);
    parse_f1_packet(state, bytes);
  }
  EXPECT_EQ(state.player_car_index, 21u);
  // The header bytes of the filled packets make a UID of all ones. Telemetry with that same UID
  // keeps the state they left; any other would reset it and the check would test nothing.
  const GameFrame frame = frame_of(state, telemetry(0, ~std::uint64_t{0}));
  // NaN is a permitted value for a channel, infinity is not.
  for (double v : frame.values) EXPECT_FALSE(std::isinf(v));
  EXPECT_TRUE(state.damage);
  EXPECT_TRUE(state.motion_ex);
}

}  // namespace
}  // namespace varnell_core::games::f1

namespace varnell_core::games::f1 {
namespace {

TEST(F1Parser, DriverNamesFollowEveryParticipantsPacket) {
  F1State state;
  // Names come in repeated, then changed, then empty. The same state is used throughout, so a name
  // that was skipped as unchanged, or an empty one that failed to clear the old, would show at the
  // next check.
  const char* names[] = {"DEMO DRIVER", "DEMO DRIVER", "  Padded  ", "  Padded  ", "Other", ""};
  const char* read[] = {"DEMO DRIVER", "DEMO DRIVER", "Padded", "Padded", "Other", ""};
  for (std::size_t i = 0; i < std::size(names); ++i) {
    Packet p(F1PacketId::Participants);
    p.text(30 + 57 * 3 + 7, names[i]);
    // Each of the two bytes becomes a replacement character of its own. They sit in slot 0, so a
    // bad name there must not disturb slot 3.
    p.text(30 + 7, "\xFF\xFE");  // not UTF-8
    parse_f1_packet(state, p);
    EXPECT_EQ(state.cars[3].driver_name, read[i]) << i;
    EXPECT_EQ(state.cars[0].driver_name, "\uFFFD\uFFFD") << i;
  }
}

}  // namespace
}  // namespace varnell_core::games::f1
