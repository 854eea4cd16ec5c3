/*
 * Feeds hand-built datagrams to an Ams2ParserState and checks which are accepted and what the
 * resulting frames hold. Game state, race definition, participants, timings and statistics packets
 * fill the state; a telemetry packet then returns a frame that joins its own values with that
 * state, so tests send the others first. Packet numbers must rise within a state, since order
 * decides what counts as a duplicate, a restart or a fresh statistic. The time argument matters
 * only for silences and the age of the timings.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ams2_test_packets.h"

namespace varnell_core::games::ams2 {
namespace {

using namespace varnell_test::ams2;

// Parses at time `ms` (the packets' own numbers decide order and duplicates).
std::optional<GameFrame> parse_frame(Ams2ParserState& s, const Packet& p, double ms = 0) {
  return parse_ams2_packet(s, p, ms);
}

// A state that knows three cars (the player, list position 0, in second place) and a track.
Ams2ParserState known_field() {
  Ams2ParserState s;
  // The low bits hold the game state, 2 for playing, and the bits from 4 up hold a separate value,
  // so the byte is 0x52.
  parse_frame(s, game_state(1, 2 | (5 << 4)));
  parse_frame(s, race_definition(2, "Demo Circuit", "GP"));
  parse_frame(s, participants(3, {"Player", "Leader", "Third"}));
  parse_frame(s, timings(4, {{0, 2, 3, 1000}, {1, 1, 3, 2000}, {2, 3, 3, 500}}));
  return s;
}

TEST(Ams2Parser, RejectedDatagramsLeaveTheStateAlone) {
  Ams2ParserState s = known_field();
  // The whole state is compared after each rejected datagram, because one could return no frame
  // and still have changed a field or moved the newest packet number.
  const Ams2ParserState before = s;
  Packet long_telemetry = telemetry(10);
  // 558 bytes are refused although 556 are accepted in the next test, so a length must be one of
  // the known sizes and not merely long enough.
  long_telemetry.bytes().resize(558);
  Packet type5(Ams2PacketType::GameState, 11);
  type5.put<std::uint8_t>(10, 5);
  Packet tiny = telemetry(12);
  // Eleven bytes still include the type at offset 10, so a readable type does not make up for a
  // header that is too short.
  tiny.bytes().resize(11);
  for (const Packet* p : {&long_telemetry, &type5, &tiny}) {
    EXPECT_FALSE(parse_frame(s, *p, 5000));
    EXPECT_EQ(s, before);
  }
  EXPECT_FALSE(parse_ams2_packet(s, {}, 5000));
  EXPECT_EQ(s, before);
}

TEST(Ams2Parser, AcceptedSizes) {
  EXPECT_TRUE(ams2_packet_header(telemetry(1)));
  Packet short_telemetry = telemetry(1);
  short_telemetry.bytes().resize(556);
  EXPECT_TRUE(ams2_packet_header(short_telemetry));
  Packet short_timings = timings(1, {});
  short_timings.bytes().resize(1059);
  EXPECT_TRUE(ams2_packet_header(short_timings));
  Packet long_names(Ams2PacketType::VehicleNames, 1);
  long_names.bytes().resize(1452);
  EXPECT_TRUE(ams2_packet_header(long_names));
  Packet names_1300 = long_names;
  names_1300.bytes().resize(1300);
  // 1,300 bytes lie well above many valid packets but match no size for vehicle names, while 1,452
  // does.
  EXPECT_FALSE(ams2_packet_header(names_1300));
}

TEST(Ams2Parser, DuplicatesAndOlderCategoriesGiveNoFrame) {
  Ams2ParserState s;
  EXPECT_TRUE(parse_frame(s, telemetry(10, 0)));
  EXPECT_FALSE(parse_frame(s, telemetry(10, 0))) << "the same packet again";
  // The last two arguments are the packet number and the category number. The filter goes by the
  // category number: packet 13 below is refused for category 11 after 12, although its packet
  // number rose.
  EXPECT_TRUE(parse_frame(s, Packet(Ams2PacketType::Telemetry, 11, 12)));
  EXPECT_FALSE(parse_frame(s, Packet(Ams2PacketType::Telemetry, 13, 11))) << "lower category";
  Packet second_part(Ams2PacketType::Telemetry, 14, 12);
  second_part.put<std::uint8_t>(8, 2);
  EXPECT_TRUE(parse_frame(s, second_part)) << "another partial index of the same category";
  EXPECT_FALSE(parse_frame(s, Packet(Ams2PacketType::Telemetry, 15, 0xFFFFFFFE))) << "12 - 14 < 0";

  // Numbers wrap: 2 comes after 0xFFFFFFFE, and 0x80000000 after 1.
  Ams2ParserState wrap;
  // Order is the sign of the 32-bit difference. 2 - 0xFFFFFFFE wraps to 4, which is newer.
  // 0xFFFFFFFF - 2 is -3 as a signed number, so older. 0x80000001 - 2 is 0x7FFFFFFF, the largest
  // step that still counts as forward.
  EXPECT_TRUE(parse_frame(wrap, Packet(Ams2PacketType::Telemetry, 1, 0xFFFFFFFE)));
  EXPECT_TRUE(parse_frame(wrap, Packet(Ams2PacketType::Telemetry, 2, 2)));
  EXPECT_FALSE(parse_frame(wrap, Packet(Ams2PacketType::Telemetry, 3, 0xFFFFFFFF)));
  EXPECT_TRUE(parse_frame(wrap, Packet(Ams2PacketType::Telemetry, 4, 0x80000001)));
}

TEST(Ams2Parser, RestartAfterSilenceStartsANewSession) {
  Ams2ParserState s = known_field();
  auto frame = parse_frame(s, telemetry(100), 100);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->input.session_key, "ams2:0");
  EXPECT_TRUE(frame->standings);

  // Number 50 after 100, following 3,500 ms without a packet, means that the sender started over.
  // Both signs are needed: the next test has a long silence with rising numbers and keeps its
  // session.
  frame = parse_frame(s, telemetry(50), 3600);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->input.session_key, "ams2:1");
  EXPECT_FALSE(frame->standings);
  EXPECT_FALSE(meta(*frame, "session.trackName"));
  // No timings have arrived in the new session, so their age is infinite instead of being measured
  // from the old session's packet.
  EXPECT_EQ(frame->input.timing_age_ms, std::numeric_limits<double>::infinity());
  EXPECT_FALSE(s.game_state);
  EXPECT_EQ(s.newest_packet_number, 50u);

  parse_frame(s, timings(51, {{0, 1, 1}}), 3700);
  frame = parse_frame(s, telemetry(52), 3716);
  ASSERT_TRUE(frame && frame->standings);
  // One car, not three: the records from before the restart must not leak into the new standings.
  // The age below is 3716 - 3700 = 16 ms.
  EXPECT_EQ(frame->standings->size(), 1u);
  EXPECT_EQ(frame->input.timing_age_ms, 16);
  EXPECT_EQ(frame->input.session_key, "ams2:1");
}

TEST(Ams2Parser, SilenceWithAHigherNumberOnlyEmptiesTheDuplicateFilter) {
  Ams2ParserState s = known_field();
  ASSERT_TRUE(parse_frame(s, telemetry(100), 100));
  // 1,900 ms of quiet is too short to clear the filter, so category 100 still counts as seen. The
  // next packet comes 3,100 ms after this one and passes with the same category.
  EXPECT_FALSE(parse_frame(s, Packet(Ams2PacketType::Telemetry, 101, 100), 2000));
  const auto frame = parse_frame(s, Packet(Ams2PacketType::Telemetry, 102, 100), 5100);
  ASSERT_TRUE(frame) << "the filter forgot category 100";
  EXPECT_EQ(frame->input.session_key, "ams2:0");
  EXPECT_TRUE(frame->standings);
}

TEST(Ams2Parser, TrackNameFromTheRaceDefinition) {
  struct Case {
    std::string_view location, variation, translated_location, translated_variation, expected;
  };
  // The translated and the plain text are chosen separately for each half, as the fourth row
  // shows: a translated location is joined to the plain variation. Without a location there is no
  // name at all, even when a variation is present.
  const Case cases[] = {
      {"", "", "Demo Circuit", "GP", "Demo Circuit \u2014 GP"},
      {"", "", "Demo Circuit", "", "Demo Circuit"},
      {"loc", "var", "", "", "loc \u2014 var"},
      {"loc", "var", "Demo Circuit", "", "Demo Circuit \u2014 var"},
      {"", "GP", "", "", ""},
  };
  for (const Case& c : cases) {
    Ams2ParserState s;
    Packet p = race_definition(1, c.translated_location, c.translated_variation);
    p.text(48, c.location).text(112, c.variation);
    parse_frame(s, p);
    EXPECT_EQ(s.track_name, c.expected);
    const auto frame = parse_frame(s, telemetry(2));
    ASSERT_TRUE(frame);
    // An empty track name leaves the channel out of the frame, so a null pointer is compared as an
    // empty string.
    const std::string* name = meta(*frame, "session.trackName");
    EXPECT_EQ(name ? *name : "", c.expected);
  }
}

TEST(Ams2Parser, TyreTemperatureSource) {
  Ams2ParserState s;
  Packet p = telemetry(1);
  for (std::size_t w = 0; w < 4; ++w) {
    p.put<std::uint8_t>(176 + w, static_cast<std::uint8_t>(80 + w));
    // The 16-bit tread readings are in kelvin: 373 - 273.15 = 99.85 °C. The bytes at 176 hold 80
    // to 83 °C, different for each wheel, so the result shows which source was used.
    p.put<std::uint16_t>(216 + 2 * w, 373);
  }
  auto frame = parse_frame(s, p);
  ASSERT_TRUE(frame);
  EXPECT_NEAR(value(*frame, "tyres.fl.temperature"), 99.85, 1e-9);
  EXPECT_NEAR(value(*frame, "tyres.rr.temperature"), 99.85, 1e-9);
  EXPECT_FLOAT_EQ(frame->input.tyre_temp[2], 99.85F);
  EXPECT_EQ(meta_all(*frame, "tyres.temperatureSource"), std::vector<std::string>{"ams2UdpTread"});

  p = telemetry(2);
  for (std::size_t w = 0; w < 4; ++w) {
    p.put<std::uint8_t>(176 + w, static_cast<std::uint8_t>(80 + w));
    p.put<std::uint16_t>(216 + 2 * w, 373);
  }
  // 216 + 2 * 1 is the second wheel. A reading of 0 makes that wheel alone fall back to its byte,
  // 81, while the others keep 99.85. The source label is shared by the frame, so one fallback
  // changes it for all four wheels.
  p.put<std::uint16_t>(218, 0);  // front right
  frame = parse_frame(s, p);
  ASSERT_TRUE(frame);
  EXPECT_EQ(value(*frame, "tyres.fr.temperature"), 81);
  EXPECT_NEAR(value(*frame, "tyres.fl.temperature"), 99.85, 1e-9);
  EXPECT_EQ(frame->input.tyre_temp[1], 81.0F);
  EXPECT_EQ(meta_all(*frame, "tyres.temperatureSource"),
            std::vector<std::string>{"ams2UdpGeneral"});
}

TEST(Ams2Parser, Gear) {
  struct Case {
    std::uint8_t byte;
    double gear, in_gear;
  };
  // The low four bits are the gear. 15 is shown as gear 0 but still in gear, which tells it apart
  // from neutral, stored as 0. The high bits do not limit the gear: 0x0E gives 14.
  const Case cases[] = {{0x6F, 0, 1}, {0x60, 0, 0}, {0x63, 3, 1}, {0x0E, 14, 1}};
  Ams2ParserState s;
  std::uint32_t n = 1;
  for (const Case& c : cases) {
    // The number rises for every case, because a repeated one would be dropped as a duplicate and
    // give no frame.
    Packet p = telemetry(n++);
    p.put<std::uint8_t>(45, c.byte);
    const auto frame = parse_frame(s, p);
    ASSERT_TRUE(frame);
    EXPECT_EQ(value(*frame, "transmission.gear"), c.gear) << int(c.byte);
    EXPECT_EQ(value(*frame, "flags.inGear"), c.in_gear) << int(c.byte);
    EXPECT_EQ(frame->input.gear, c.gear);
  }
}

TEST(Ams2Parser, TelemetryChannels) {
  Ams2ParserState s;
  Packet p = telemetry(1);
  // The flag byte sets the pit limiter and the handbrake together. Oil pressure is stored in
  // hundredths, so 425 becomes 4.25.
  p.put<std::uint8_t>(17, 8 | 32).put<std::int16_t>(18, 104).put<std::uint16_t>(20, 425);
  p.put<std::int16_t>(22, -5).put<std::uint8_t>(28, 100).put<std::uint8_t>(29, 51);
  // Pedals are bytes out of 255, so 51 is 20 percent. Fuel is a fraction of the capacity at offset
  // 28: 0.25 of 100 is 25 litres.
  p.put<std::uint8_t>(30, 255).put<std::uint8_t>(31, 0).put<float>(32, 0.25F);
  p.put<float>(36, 50.5F).put<std::uint16_t>(40, 7200).put<std::uint16_t>(42, 0);
  // Steering is divided by 127, so -127 gives exactly -1. The brake bias byte 143 is 56.08 percent
  // of 255 and is rounded to one decimal, 56.1.
  p.put<std::int8_t>(44, -127).put<std::uint8_t>(196, 255).put<std::int16_t>(214, 610);
  p.text(378, "  Soft  ").put<float>(542, 1.5F).put<float>(546, 2).put<float>(550, -3);
  p.put<std::uint8_t>(554, 143);
  const auto frame = parse_frame(s, p);
  ASSERT_TRUE(frame);
  EXPECT_EQ(value(*frame, "flags.pitLimiter"), 1);
  EXPECT_EQ(value(*frame, "flags.handbrake"), 1);
  EXPECT_EQ(value(*frame, "engine.oilTemp"), 104);
  EXPECT_DOUBLE_EQ(value(*frame, "engine.oilPressure"), 4.25);
  EXPECT_EQ(value(*frame, "engine.waterTemp"), -5);
  EXPECT_EQ(value(*frame, "fuel.capacity"), 100);
  EXPECT_DOUBLE_EQ(value(*frame, "fuel.level"), 25);
  EXPECT_DOUBLE_EQ(value(*frame, "inputs.brake"), 20);
  EXPECT_DOUBLE_EQ(value(*frame, "inputs.throttle"), 100);
  EXPECT_EQ(value(*frame, "inputs.clutch"), 0);
  EXPECT_DOUBLE_EQ(value(*frame, "vehicle.speed"), 50.5);
  EXPECT_EQ(value(*frame, "engine.rpm"), 7200);
  // A stored limit of 0 means that none is known, so the channel is absent instead of showing a
  // limit of 0 rpm.
  EXPECT_TRUE(std::isnan(value(*frame, "engine.alertRpmMax")));
  EXPECT_DOUBLE_EQ(value(*frame, "inputs.steering"), -1);
  EXPECT_DOUBLE_EQ(value(*frame, "tyres.fl.wear"), 100);
  EXPECT_EQ(value(*frame, "brakes.rr.temperature"), 610);
  EXPECT_DOUBLE_EQ(value(*frame, "car.brakeBias"), 56.1);
  EXPECT_EQ(value(*frame, "motion.position.z"), -3);
  EXPECT_EQ(*meta(*frame, "tyres.compound"), "Soft");
  // Nothing from the state yet: the weather reads 0, timings are absent.
  EXPECT_EQ(value(*frame, "session.airTemperature"), 0);
  EXPECT_EQ(value(*frame, "weather.rain"), 0);
  EXPECT_TRUE(std::isnan(value(*frame, "race.position")));
  EXPECT_TRUE(std::isnan(value(*frame, "timing.bestLap")));

  const model::SessionInput& in = frame->input;
  EXPECT_EQ(in.fuel_capacity, 100);
  EXPECT_EQ(in.fuel_level, 25);
  // The session input keeps the raw pedal bytes, 255 and 51, where the channels show percentages.
  EXPECT_EQ(in.throttle, 255);
  EXPECT_EQ(in.brake, 51);
  EXPECT_EQ(in.speed, 50.5F);
  EXPECT_EQ(in.rpm, 7200);
  EXPECT_EQ(in.position, (std::array<float, 3>{1.5F, 2, -3}));
  EXPECT_FALSE(in.on_track) << "no viewed participant before timings";
  EXPECT_EQ(in.last_lap_ms, -1);
  EXPECT_FALSE(in.current_lap_ms);
  EXPECT_EQ(in.timing_sample, 0u);
  EXPECT_EQ(in.timing_age_ms, std::numeric_limits<double>::infinity());
  EXPECT_TRUE(in.prefer_lap_fraction);
  EXPECT_TRUE(in.official_lap_identity_required);
  EXPECT_FALSE(in.wheel_frame);
}

TEST(Ams2Parser, NoFuelWithoutACapacity) {
  Ams2ParserState s;
  Packet p = telemetry(1);
  // The level is only a fraction, so half of an unknown capacity has no value in litres. The
  // channels are absent, while the session input falls back to 0.
  p.put<float>(32, 0.5F);
  const auto frame = parse_frame(s, p);
  ASSERT_TRUE(frame);
  EXPECT_TRUE(std::isnan(value(*frame, "fuel.level")));
  EXPECT_TRUE(std::isnan(value(*frame, "fuel.capacity")));
  EXPECT_EQ(frame->input.fuel_level, 0);
}

TEST(Ams2Parser, ValuesFromTheState) {
  Ams2ParserState s = known_field();
  parse_frame(s, time_stats(5, {{0, 91.5F, 92.25F}}));
  // The longer record adds the vehicle, the pit state and the current lap time: 2 puts the car in
  // the pit lane and 45.5 s becomes 45,500 ms.
  Packet t = timings(6, {{0, 2, 3, 1000, 0, 2, 45.5F}, {1, 1, 3}, {2, 3, 3}});
  parse_frame(s, t, 10);
  const auto frame = parse_frame(s, telemetry(7), 30);
  ASSERT_TRUE(frame);
  EXPECT_EQ(value(*frame, "timing.lastLap"), 92250);
  EXPECT_EQ(value(*frame, "timing.bestLap"), 91500);
  EXPECT_EQ(value(*frame, "race.carCount"), 3);
  EXPECT_EQ(value(*frame, "session.timeRemaining"), 600000);
  EXPECT_EQ(value(*frame, "race.gapAhead"), 900);
  EXPECT_EQ(value(*frame, "race.gapBehind"), 600);
  EXPECT_EQ(value(*frame, "session.airTemperature"), 21);
  EXPECT_EQ(value(*frame, "session.trackTemperature"), 30);
  EXPECT_EQ(value(*frame, "race.position"), 2);
  EXPECT_EQ(value(*frame, "timing.lapCount"), 3);
  EXPECT_DOUBLE_EQ(value(*frame, "timing.currentLapTimeGame"), 45500);
  EXPECT_EQ(value(*frame, "flags.inPitLane"), 1);
  EXPECT_EQ(*meta(*frame, "session.trackName"), "Demo Circuit \u2014 GP");
  const model::SessionInput& in = frame->input;
  EXPECT_TRUE(in.on_track);
  EXPECT_EQ(in.lap_count, 3);
  EXPECT_EQ(in.last_lap_ms, 92250);
  EXPECT_EQ(in.current_lap_ms, 45500);
  // The record's lap distance of 1,000 is divided by the track length from the race definition, so
  // that length is 4,000 here.
  EXPECT_DOUBLE_EQ(*in.lap_fraction, 0.25);
  EXPECT_EQ(in.session_key, "ams2:0");
  // This is the second timings packet, after the one in known_field(). Its age runs from its
  // arrival at 10 to the telemetry at 30.
  EXPECT_EQ(in.timing_sample, 2u);
  EXPECT_EQ(in.timing_age_ms, 20);
}

TEST(Ams2Parser, OnTrackNeedsPlayAndTheLocalParticipant) {
  struct Case {
    std::uint8_t game_state;
    std::int16_t local;
    bool on_track, paused, loading;
  };
  // A paused game (3) still counts as on track, while 1 and 5 do not. In the last row the game is
  // playing, but the local participant is 1 and the viewed car is 0, so the telemetry belongs to
  // somebody else.
  const Case cases[] = {{2, 0, true, false, false},
                        {3, 0, true, true, false},
                        {1, 0, false, false, false},
                        {5, 0, false, false, true},
                        {2, 1, false, false, false}};
  for (const Case& c : cases) {
    Ams2ParserState s;
    parse_frame(s, game_state(1, c.game_state));
    parse_frame(s, timings(2, {{0, 2}, {1, 1}}, c.local));
    const auto frame = parse_frame(s, telemetry(3));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->input.on_track, c.on_track) << int(c.game_state) << " " << c.local;
    EXPECT_EQ(frame->input.paused, c.paused);
    EXPECT_EQ(frame->input.loading, c.loading);
  }
}

TEST(Ams2Parser, OlderParticipantsTimestampIsDropped) {
  Ams2ParserState s = known_field();
  // The packet number rises as it should, so only the older timestamp can cause the refusal.
  parse_frame(s, participants(10, {"Old"}, kStamp - 1));
  EXPECT_EQ(s.driver_name.at(0), "Player");
  EXPECT_EQ(s.participants.size(), 32u);
  // A newer timestamp means a different set of participants. Everything stored by list position
  // goes, names and timings alike, because position 1 may now be another driver.
  parse_frame(s, participants(11, {"New"}, kStamp + 1));
  EXPECT_EQ(s.driver_name.at(0), "New");
  EXPECT_FALSE(s.driver_name.contains(1)) << "the old names were forgotten";
  EXPECT_TRUE(s.participants.empty());
  EXPECT_FALSE(s.timing_data);
  EXPECT_EQ(s.session_counter, 0u) << "a new participant set is not a new session";
}

TEST(Ams2Parser, TimingRecordsPastTheEndReadAsZero) {
  Packet t = timings(1, {{7, 2, 3, 1000, 4}});
  // Cut at 40 bytes, the packet ends inside the first record. The reader still returns all 32
  // records, so callers can index them without checking the length.
  t.bytes().resize(40);
  const auto records = read_ams2_timing_records(t);
  ASSERT_EQ(records.size(), 32u);
  EXPECT_EQ(records[0].race_position, 0) << "byte 47 is past the end";
  // Missing numbers read as 0, but a missing participant index becomes -1, since 0 is a real list
  // position.
  EXPECT_EQ(records[0].participant_index, -1);
  EXPECT_FALSE(records[0].current_lap_time_s);
  EXPECT_EQ(records[31].participant_index, -1);

  const auto full = read_ams2_timing_records(timings(1, {{7, 2, 3, 1000, 65535}}));
  EXPECT_EQ(full[0].participant_index, 7);
  EXPECT_EQ(full[0].active, 1);
  EXPECT_FALSE(full[0].vehicle_index) << "65,535 is no vehicle";
  EXPECT_EQ(full[0].current_lap_time_s, 0.0);
}

TEST(Ams2Parser, OfficialLastLapNeedsStatisticsAfterTheLapChange) {
  Ams2ParserState s = known_field();  // lap 3 first seen in packet 4
  parse_frame(s, time_stats(5, {{0, 90, 91}}));
  auto frame = parse_frame(s, telemetry(6));
  ASSERT_TRUE(frame);
  ASSERT_TRUE(frame->input.official_last_lap);
  // The official lap is the one before the current lap, 3 - 1 = 2. It is accepted because the
  // statistics are packet 5 and lap 3 was first seen in packet 4.
  EXPECT_EQ(frame->input.official_last_lap->first, 2);
  EXPECT_DOUBLE_EQ(frame->input.official_last_lap->second, 91000);

  // Lap 4 starts; the statistics still belong to lap 3.
  parse_frame(s, timings(7, {{0, 2, 4}, {1, 1, 3}, {2, 3, 3}}));
  frame = parse_frame(s, telemetry(8));
  ASSERT_TRUE(frame);
  // Lap 4 was first seen in packet 7 and the newest statistics are packet 5. Pairing them would
  // credit lap 3 with the 91 s of lap 2.
  EXPECT_FALSE(frame->input.official_last_lap);
  EXPECT_EQ(frame->input.last_lap_ms, 91000) << "the game's last lap is still shown";

  // Packet 9 is newer than the lap change in packet 7, so its 89.5 s can be assigned to lap 3.
  parse_frame(s, time_stats(9, {{0, 90, 89.5F}}));
  frame = parse_frame(s, telemetry(10));
  ASSERT_TRUE(frame && frame->input.official_last_lap);
  EXPECT_EQ(frame->input.official_last_lap->first, 3);
  EXPECT_DOUBLE_EQ(frame->input.official_last_lap->second, 89500);
}

TEST(Ams2Parser, NoOfficialLastLapOnTheFirstLap) {
  Ams2ParserState s;
  // On lap 1 there is no completed lap to name. The 91 s may not be reported as an official lap 0,
  // though it still appears as the plain last lap.
  parse_frame(s, timings(1, {{0, 1, 1}}));
  parse_frame(s, time_stats(2, {{0, 90, 91}}));
  const auto frame = parse_frame(s, telemetry(3));
  ASSERT_TRUE(frame);
  EXPECT_FALSE(frame->input.official_last_lap);
  EXPECT_EQ(frame->input.last_lap_ms, 91000);
}

TEST(Ams2Parser, ParticipantCountIsClampedToTheRecords) {
  struct Case {
    std::int8_t count;
    double car_count;
  };
  // The count is a signed byte and the packet has 32 records. 100 is cut to 32 so that loops stay
  // inside them, and -5 becomes 0, which the frame shows as an absent car count.
  const Case cases[] = {{100, 32}, {32, 32}, {-5, std::numeric_limits<double>::quiet_NaN()}};
  for (const Case& c : cases) {
    Ams2ParserState s;
    Packet t = timings(1, {{0, 1}});
    t.put<std::int8_t>(12, c.count);
    parse_frame(s, t);
    EXPECT_LE(s.participant_count, 32);
    EXPECT_GE(s.participant_count, 0);
    const auto frame = parse_frame(s, telemetry(2));
    ASSERT_TRUE(frame);
    const double car_count = value(*frame, "race.carCount");
    if (std::isnan(c.car_count))
      EXPECT_TRUE(std::isnan(car_count)) << int(c.count);
    else
      EXPECT_EQ(car_count, c.car_count) << int(c.count);
  }
}

TEST(Ams2Parser, NamesAreTrimmedUtf8) {
  Ams2ParserState s;
  // 0xE9 starts a multi-byte UTF-8 sequence that never continues, so it is replaced by U+FFFD,
  // while the valid pair C3 AB passes unchanged.
  parse_frame(s, participants(1, {"  A. Costa ", "Zo\xC3\xAB", "Caf\xE9", "   ", "Plain"}));
  EXPECT_EQ(s.driver_name.at(0), "A. Costa");
  EXPECT_EQ(s.driver_name.at(1), "Zo\u00EB");
  EXPECT_EQ(s.driver_name.at(2), "Caf\uFFFD") << "a byte that is no UTF-8";
  EXPECT_FALSE(s.driver_name.contains(3)) << "white space only is no name";
  EXPECT_EQ(s.driver_name.at(4), "Plain");
  // The name field is 64 bytes, from 16 to 79. Filled to the end it has no zero to stop at, so the
  // reader must stop at the field's width and not run into the next name.
  Packet full = participants(2, {});
  full.put<std::int16_t>(1104, 9);
  for (std::size_t i = 0; i < 64; ++i) full.bytes()[16 + i] = 'x';  // no terminator
  parse_frame(s, full);
  EXPECT_EQ(s.driver_name.at(9), std::string(64, 'x'));
}

}  // namespace
}  // namespace varnell_core::games::ams2
