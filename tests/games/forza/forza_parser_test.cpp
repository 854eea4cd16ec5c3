/*
 * Feeds hand-built datagrams to the Forza parser and compares the resulting frame with expected
 * channels, session input and texts. Tests that need an acceptable datagram start from Datagram,
 * overwrite single fields by offset and go through parse, which supplies a new lap state. The two
 * tests that vary the length fill plain byte vectors and call the parser with a state of their
 * own. A channel without data reads as NaN, which equals nothing, so absence is tested with
 * std::isnan and never with EXPECT_EQ.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "forza_test_packets.h"
#include "games/forza/forza_packet.h"
#include "support/game_frame_values.h"

namespace varnell_core::games::forza {
namespace {

using varnell_test::meta;
using varnell_test::value;
using varnell_test::forza::Datagram;

constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

// The lap state lives for one call only, so no result depends on a datagram parsed earlier. A test
// of what carries over between datagrams has to hold its own state and call parse_forza_packet
// directly.
std::optional<GameFrame> parse(const Datagram& d) {
  ForzaLapState state;
  return parse_forza_packet(state, d);
}

// A frame needs three things at once: a known length, a race-on word of 0 or 1, and a finite
// maximum rpm from 0 up to but not including 30,000. The bad-value rows use the valid length 331,
// so the length cannot be what rejects them.
TEST(ForzaPacket, Acceptance) {
  struct Case {
    std::size_t size;
    // Unsigned, so that the row 0xFFFFFFFF can hold the bit pattern of -1.
    std::uint32_t race_on;
    float max_rpm;
    bool frame;
    const char* why;
  };
  const std::vector<Case> cases = {
      {232, 1, 8000, true, "sled"},
      {311, 1, 8000, true, "Motorsport dash"},
      {324, 1, 8000, true, "Horizon dash"},
      {331, 1, 8000, true, "Motorsport dash with track"},
      {331, 0, 0, true, "race off, maximum rpm 0"},
      {331, 1, 29999.9F, true, "maximum rpm just below the limit"},
      {330, 1, 8000, false, "no layout of 330 bytes"},
      {0, 1, 8000, false, "empty"},
      {231, 1, 8000, false, "short of the sled"},
      {331, 2, 8000, false, "race on 2"},
      {331, 0xFFFFFFFF, 8000, false, "race on -1 read unsigned"},
      {331, 1, 30000, false, "maximum rpm 30,000"},
      {331, 1, -1, false, "negative maximum rpm"},
      {331, 1, kNaNf, false, "NaN maximum rpm"},
      {331, 1, std::numeric_limits<float>::infinity(), false, "infinite maximum rpm"},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> bytes(c.size, 0);
    // The rpm float ends at byte 8 + 4 = 12. Without this guard the row of length 0 would write
    // outside its vector.
    if (c.size >= 12) {
      gt7::protocol::raw::store_le(bytes.data(), c.race_on);
      gt7::protocol::raw::store_le(bytes.data() + 8, c.max_rpm);
    }
    ForzaLapState state;
    EXPECT_EQ(parse_forza_packet(state, bytes).has_value(), c.frame) << c.why;
    // A rejected datagram must leave the lap state equal to a default one, so that garbage between
    // two good datagrams cannot disturb lap tracking.
    if (!c.frame) {
      EXPECT_EQ(state, ForzaLapState{}) << c.why;
    }
  }
}

// The 232-byte sled ends where the dash part would begin. Motion, rpm and the car ordinal are
// present, while position, laps and speed must read as missing and not as 0.
TEST(ForzaPacket, SledGivesMotionWithoutDashFields) {
  Datagram d(232);
  d.put<std::uint32_t>(4, 123456).put<float>(16, 6500.0F);
  // Accelerations arrive in m/s² and are divided by 9.80665: -4.903325 gives -0.5 g and 19.6133
  // gives 2 g. The values are floats, hence the small tolerance in the checks.
  d.put<float>(20, 9.80665F).put<float>(24, -4.903325F).put<float>(28, 19.6133F);
  d.put<float>(44, 0.1F).put<float>(48, 0.2F).put<float>(52, 0.3F);
  // Four consecutive floats at offsets 100, 104, 108 and 112 receive 10 to 13. Checking the first
  // as fl and the last as rr pins both ends of the wheel order.
  for (std::size_t w = 0; w < 4; ++w) d.put<float>(100 + 4 * w, 10.0F + w);
  d.put<std::int32_t>(212, 3072);
  const auto frame = parse(d);
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->game_time_ms, 123456);
  EXPECT_EQ(value(*frame, "engine.rpm"), 6500);
  // 8,000 is the maximum rpm that Datagram's constructor writes at offset 8.
  EXPECT_EQ(value(*frame, "engine.alertRpmMax"), 8000);
  EXPECT_NEAR(value(*frame, "motion.gLateral"), 1.0, 1e-6);
  EXPECT_NEAR(value(*frame, "motion.gVertical"), -0.5, 1e-6);
  EXPECT_NEAR(value(*frame, "motion.gLongitudinal"), 2.0, 1e-6);
  EXPECT_NEAR(value(*frame, "motion.angularVelocity.z"), 0.3, 1e-6);
  EXPECT_EQ(value(*frame, "wheels.fl.angularVelocity"), 10);
  EXPECT_EQ(value(*frame, "wheels.rr.angularVelocity"), 13);
  EXPECT_EQ(value(*frame, "vehicle.carCode"), 3072);
  EXPECT_EQ(value(*frame, "flags.onTrack"), 1);
  EXPECT_TRUE(std::isnan(value(*frame, "motion.position.x")));
  EXPECT_TRUE(std::isnan(value(*frame, "timing.lapCount")));
  EXPECT_TRUE(std::isnan(value(*frame, "vehicle.speed")));
  const model::SessionInput& in = frame->input;
  EXPECT_TRUE(in.on_track);
  EXPECT_EQ(in.car_code, 3072);
  EXPECT_EQ(in.rpm, 6500.0F);
  // Without a dash part the lap inputs stay at 0. This differs from a dash whose last lap is 0,
  // where last_lap_ms becomes -1.
  EXPECT_EQ(in.lap_count, 0);
  EXPECT_EQ(in.last_lap_ms, 0);
  EXPECT_FALSE(in.current_lap_ms);
  EXPECT_FALSE(in.position);
  EXPECT_FALSE(in.body_slip_deg);
  EXPECT_EQ(in.fuel_capacity, 0.0F);
  EXPECT_TRUE(frame->meta.empty());
  EXPECT_FALSE(frame->standings);
}

// Overwrites both fields the constructor had set. A maximum of 0 is still accepted, but it must
// not become an alert threshold of 0 rpm, which any running engine would exceed.
TEST(ForzaPacket, MaximumRpmZeroLeavesNoAlert) {
  Datagram d(232);
  d.put<float>(8, 0.0F).put<std::int32_t>(0, 0);
  const auto frame = parse(d);
  ASSERT_TRUE(frame);
  EXPECT_TRUE(std::isnan(value(*frame, "engine.alertRpmMax")));
  EXPECT_EQ(value(*frame, "flags.onTrack"), 0);
  EXPECT_FALSE(frame->input.on_track);
}

// One dash field set on a 331-byte datagram and what the frame shows of it.
struct Conversion {
  const char* why;
  // Changes only the fields under test; the rest of the datagram stays zero apart from race on and
  // the maximum rpm.
  std::function<void(Datagram&)> set;
  // Runs outside the test body, so a failing ASSERT in here ends this check alone and the loop
  // goes on to the next case.
  std::function<void(const GameFrame&)> check;
};

// Offsets given to dash count from the start of the dash part, those given to put from the start
// of the datagram. The saturation row turns 1e10 s into 1e13 ms, far above what a 32-bit integer
// holds, and expects the largest such integer.
TEST(ForzaPacket, DashConversions) {
  const std::vector<Conversion> cases = {
      {"212 °F is 100 °C", [](Datagram& d) { d.dash<float>(24, 212.0F).dash<float>(36, 32.0F); },
       [](const GameFrame& f) {
         // (212 - 32) × 5 / 9 = 100, and 32 °F gives 0. The four tyres are consecutive floats, so
         // rr sits at 24 + 3 × 4 = 36.
         EXPECT_NEAR(value(f, "tyres.fl.temperature"), 100, 1e-9);
         EXPECT_NEAR(value(f, "tyres.rr.temperature"), 0, 1e-9);
         EXPECT_EQ(f.input.tyre_temp[0], 100.0F);
       }},
      {"14.5 psi is 0.9997 bar", [](Datagram& d) { d.dash<float>(40, 14.5F); },
       [](const GameFrame& f) { EXPECT_NEAR(value(f, "engine.boost"), 0.9997, 1e-4); }},
      {"half a tank", [](Datagram& d) { d.dash<float>(44, 0.5F); },
       [](const GameFrame& f) {
         // The datagram carries a fraction of the tank, not a volume. A fraction of 0.5 is
         // therefore handed on as level 50 of a capacity of 100.
         EXPECT_EQ(value(f, "fuel.percent"), 50);
         EXPECT_EQ(f.input.fuel_level, 50.0F);
         EXPECT_EQ(f.input.fuel_capacity, 100.0F);
       }},
      {"empty tank", [](Datagram& d) { d.dash<float>(44, 0.0F); },
       [](const GameFrame& f) {
         // An empty tank still has a percentage of 0, but its capacity is 0 and not 100. The
         // subnormal row below expects the same capacity for a fraction too small to be a normal
         // float.
         EXPECT_EQ(value(f, "fuel.percent"), 0);
         EXPECT_EQ(f.input.fuel_capacity, 0.0F);
       }},
      {"subnormal fuel has no capacity", [](Datagram& d) { d.dash<float>(44, 1e-40F); },
       [](const GameFrame& f) { EXPECT_EQ(f.input.fuel_capacity, 0.0F); }},
      {"gear 11 is neutral", [](Datagram& d) { d.dash<std::uint8_t>(75, 11); },
       [](const GameFrame& f) {
         // Neutral and reverse both show gear 0, so flags.inGear is what separates them: 0 here, 1
         // for the raw gear 0 of the next row.
         EXPECT_EQ(value(f, "transmission.gear"), 0);
         EXPECT_EQ(value(f, "flags.inGear"), 0);
         EXPECT_EQ(f.input.gear, 0);
       }},
      {"gear 0 is reverse, in gear", [](Datagram& d) { d.dash<std::uint8_t>(75, 0); },
       [](const GameFrame& f) {
         EXPECT_EQ(value(f, "transmission.gear"), 0);
         EXPECT_EQ(value(f, "flags.inGear"), 1);
       }},
      {"gear 4", [](Datagram& d) { d.dash<std::uint8_t>(75, 4); },
       [](const GameFrame& f) {
         EXPECT_EQ(value(f, "transmission.gear"), 4);
         EXPECT_EQ(f.input.gear, 4);
       }},
      {"no body slip at 2 m/s",
       [](Datagram& d) { d.dash<float>(12, 2.0F).put<float>(32, -10.0F).put<float>(40, 10.0F); },
       [](const GameFrame& f) { EXPECT_FALSE(f.input.body_slip_deg); }},
      {"45° at 10 m/s",
       [](Datagram& d) { d.dash<float>(12, 10.0F).put<float>(32, -10.0F).put<float>(40, 10.0F); },
       [](const GameFrame& f) {
         // The angle comes from the velocity components at 32 and 40: equal magnitudes of 10 give
         // 45°, positive although the first is negative. The row before has the same components
         // but a dash speed of 2 m/s and gets no angle, so low speed suppresses it.
         ASSERT_TRUE(f.input.body_slip_deg);
         EXPECT_NEAR(*f.input.body_slip_deg, 45.0F, 1e-4);
         EXPECT_EQ(f.input.speed, 10.0F);
       }},
      {"no body slip with a NaN velocity",
       [](Datagram& d) { d.dash<float>(12, 10.0F).put<float>(32, kNaNf).put<float>(40, 10.0F); },
       [](const GameFrame& f) { EXPECT_FALSE(f.input.body_slip_deg); }},
      {"last lap 0", [](Datagram& d) { d.dash<float>(56, 0.0F); },
       [](const GameFrame& f) {
         // The two outputs mark a missing lap differently: the integer input uses -1, the channel
         // NaN.
         EXPECT_EQ(f.input.last_lap_ms, -1);
         EXPECT_TRUE(std::isnan(value(f, "timing.lastLap")));
       }},
      {"last and best lap", [](Datagram& d) { d.dash<float>(56, 83.2F).dash<float>(52, 80.5F); },
       [](const GameFrame& f) {
         // Seconds become milliseconds. 83.2 has no exact float, so the channels need a tolerance,
         // while the input is compared as a whole number.
         EXPECT_EQ(f.input.last_lap_ms, 83200);
         EXPECT_NEAR(value(f, "timing.lastLap"), 83200, 0.01);
         EXPECT_NEAR(value(f, "timing.bestLap"), 80500, 0.01);
       }},
      {"a huge last lap saturates", [](Datagram& d) { d.dash<float>(56, 1e10F); },
       [](const GameFrame& f) { EXPECT_EQ(f.input.last_lap_ms, 2147483647); }},
      {"lap number, position, pedals, steering",
       [](Datagram& d) {
         d.dash<std::uint16_t>(68, 4).dash<std::uint8_t>(70, 7);
         // Pedals are bytes scaled by 255: 255 is 100 percent and 51 / 255 is 20 percent. The
         // session input keeps the raw bytes, 255 and 51.
         d.dash<std::uint8_t>(71, 255).dash<std::uint8_t>(72, 51).dash<std::uint8_t>(73, 0);
         d.dash<std::uint8_t>(74, 1).dash<std::int8_t>(76, -127).dash<float>(60, 12.5F);
       },
       [](const GameFrame& f) {
         // The dash counts laps from 0, so lap number 4 is shown as lap 5.
         EXPECT_EQ(f.input.lap_count, 5);
         EXPECT_EQ(value(f, "timing.lapCount"), 5);
         EXPECT_EQ(value(f, "race.position"), 7);
         EXPECT_EQ(value(f, "inputs.throttle"), 100);
         EXPECT_EQ(value(f, "inputs.brake"), 20);
         EXPECT_EQ(value(f, "inputs.clutch"), 0);
         EXPECT_EQ(value(f, "flags.handbrake"), 1);
         EXPECT_EQ(value(f, "inputs.steering"), -1);
         EXPECT_EQ(f.input.throttle, 255);
         EXPECT_EQ(f.input.brake, 51);
         EXPECT_EQ(value(f, "timing.currentLapTimeGame"), 12500);
         EXPECT_EQ(f.input.current_lap_ms, 12500);
       }},
      {"position 0 is none", [](Datagram& d) { d.dash<std::uint8_t>(70, 0); },
       [](const GameFrame& f) { EXPECT_TRUE(std::isnan(value(f, "race.position"))); }},
      {"world position, NaN kept per element",
       [](Datagram& d) { d.dash<float>(0, 1.5F).dash<float>(4, kNaNf).dash<float>(8, -3.0F); },
       [](const GameFrame& f) {
         EXPECT_EQ(value(f, "motion.position.x"), 1.5);
         EXPECT_TRUE(std::isnan(value(f, "motion.position.y")));
         // One NaN coordinate does not discard the whole position; it stays NaN in its own element
         // and the other two remain usable.
         ASSERT_TRUE(f.input.position);
         EXPECT_EQ((*f.input.position)[2], -3.0F);
         EXPECT_TRUE(std::isnan((*f.input.position)[1]));
       }},
      {"race off: no position, no current lap",
       [](Datagram& d) { d.put<std::int32_t>(0, 0).dash<float>(60, 12.5F); },
       [](const GameFrame& f) {
         // The 12.5 s lap time is in the datagram, yet with the race off it must not appear in the
         // input or in the channel.
         EXPECT_FALSE(f.input.on_track);
         EXPECT_FALSE(f.input.position);
         EXPECT_FALSE(f.input.current_lap_ms);
         EXPECT_TRUE(std::isnan(value(f, "timing.currentLapTimeGame")));
         EXPECT_EQ(value(f, "flags.onTrack"), 0);
       }},
      {"tyre wear clamped",
       [](Datagram& d) {
         // Wear fills four floats from offset 311 and becomes a percentage held within 0 to 100:
         // 0.25 gives 25, 1.5 gives 100 and -0.5 gives 0. NaN passes through, so a missing value
         // is not mistaken for a new tyre.
         d.put<float>(311, 0.25F).put<float>(315, 1.5F).put<float>(319, -0.5F);
         d.put<float>(323, kNaNf);
       },
       [](const GameFrame& f) {
         EXPECT_EQ(value(f, "tyres.fl.wear"), 25);
         EXPECT_EQ(value(f, "tyres.fr.wear"), 100);
         EXPECT_EQ(value(f, "tyres.rl.wear"), 0);
         EXPECT_TRUE(std::isnan(value(f, "tyres.rr.wear")));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Datagram d(331);
    c.set(d);
    const auto frame = parse(d);
    // Ends the whole test on failure, because the check below dereferences the frame.
    ASSERT_TRUE(frame);
    c.check(*frame);
  }
}

// At 311 bytes the datagram stops just before the wear floats and the track ordinal. The car
// ordinal is set, yet no car name may appear, since texts come with the 331-byte layout.
TEST(ForzaPacket, DashLayoutWithoutTrackHasNoWearNorTexts) {
  Datagram d(311);
  d.put<std::int32_t>(212, 3072).dash<float>(12, 30.0F).dash<std::uint8_t>(70, 2);
  const auto frame = parse(d);
  ASSERT_TRUE(frame);
  EXPECT_EQ(value(*frame, "vehicle.speed"), 30);
  EXPECT_EQ(value(*frame, "race.position"), 2);
  EXPECT_TRUE(std::isnan(value(*frame, "tyres.fl.wear")));
  EXPECT_TRUE(frame->meta.empty());
}

TEST(ForzaPacket, TextsOfTheTrackLayout) {
  struct Case {
    std::int32_t race_on;
    std::int32_t track;
    std::int32_t car;
    // Compared as a whole vector, so the order of the texts counts and an extra one fails the
    // case.
    std::vector<TextChannel> meta;
    const char* why;
  };
  const std::vector<Case> cases = {
      {1,
       1640,
       3072,
       {{"session.trackId", "1640"},
        {"session.trackName", "Hakone (Grand Prix Circuit)"},
        {"vehicle.carName", "2019 Porsche 911 GT3 RS"}},
       "both known"},
      {0, 1640, 3072, {}, "race off: no texts"},
      {1, -1, 3072, {{"vehicle.carName", "2019 Porsche 911 GT3 RS"}}, "no track"},
      {1, 2, 5, {{"session.trackId", "2"}}, "ordinals the lists lack"},
  };
  for (const auto& c : cases) {
    Datagram d(331);
    // The track ordinal fills bytes 327 to 330, the last four of this layout, while the car
    // ordinal lies in the sled. The rows show that -1 yields no track text, and that an unlisted
    // track keeps its id but gets no name.
    d.put<std::int32_t>(0, c.race_on).put<std::int32_t>(327, c.track).put<std::int32_t>(212, c.car);
    const auto frame = parse(d);
    ASSERT_TRUE(frame) << c.why;
    EXPECT_EQ(frame->meta, c.meta) << c.why;
  }
}

// Runs 4 × 401 = 1,604 datagrams through one shared lap state, so the parser also meets state left
// by earlier fills. The fill 0xFF makes floats NaN, and 0x7F makes them huge but finite.
TEST(ForzaPacket, EveryLengthAndFillIsSafe) {
  ForzaLapState state;
  for (std::uint8_t fill : {0x00, 0x01, 0x7F, 0xFF}) {
    for (std::size_t size = 0; size <= 400; ++size) {
      std::vector<std::uint8_t> bytes(size, fill);
      if (size >= 12) {
        // Race on and maximum rpm are made valid whatever the fill, so the length alone decides
        // whether a frame comes back.
        gt7::protocol::raw::store_le(bytes.data(), std::uint32_t{1});
        gt7::protocol::raw::store_le(bytes.data() + 8, 100.0F);
      }
      const auto frame = parse_forza_packet(state, bytes);
      const bool layout = size == 232 || size == 311 || size == 324 || size == 331;
      EXPECT_EQ(frame.has_value(), layout) << size;
    }
  }
}

}  // namespace
}  // namespace varnell_core::games::forza
