/*
 * Checks how Assetto Corsa datagrams turn into game frames. Two kinds matter: the 408-byte
 * handshake answer, which yields no frame but stores car, driver and track names in AcUdpState,
 * and the 328-byte car information, which yields a frame carrying the texts stored so far. Order
 * therefore counts: a frame parsed before any handshake has no texts. Most tests build a datagram
 * by hand, zero except for the field in question; the demo tests send encoded packets through the
 * same parser, and the last one pins the two request messages.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "games/ac/ac_udp.h"
#include "games/ac/demo/ac_demo_packets.h"
#include "games/bytes.h"
#include "games/demo_car/demo_step.h"
#include "games/display_names.h"
#include "gt7/protocol/raw/byte_order.h"
#include "normalized/channel_ids.h"
#include "support/game_frame_values.h"

namespace varnell_core::games::ac {
namespace {

using demo::encode_demo_ac_handshake;
using demo::encode_demo_ac_packet;

using gt7::protocol::raw::store_le;
using varnell_test::value;

constexpr float kNaNf = std::numeric_limits<float>::quiet_NaN();

// A valid car-information datagram, zero except its header.
struct CarInfo {
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(328, 0);
  CarInfo() {
    bytes[0] = 'a';
    put<std::uint32_t>(4, 328);
  }
  // Callers name T explicitly because it sets how many bytes are written: a plain 1 would go out
  // as four bytes where the field has one. The offset plus that size must stay within the 328
  // bytes.
  template <class T>
  CarInfo& put(std::size_t offset, T value) {
    store_le<T>(bytes.data() + offset, value);
    // Returning the object allows chains on a temporary, which lives until the parse call around
    // it has finished.
    return *this;
  }
};

std::optional<GameFrame> parse(const CarInfo& packet) {
  // A new state for each call means no handshake has been seen, so these frames carry no texts and
  // nothing passes from one case to the next.
  AcUdpState state;
  return parse_ac_packet(state, packet.bytes);
}

// A handshake answer with '%' padding, as the game sends it (no NUL).
std::vector<std::uint8_t> padded_handshake(std::u16string car, std::u16string track,
                                           std::u16string config) {
  std::vector<std::uint8_t> d(408, 0);
  // A field is 50 UTF-16 units, or 100 bytes, and resize both pads short text and cuts long text
  // to that. The fields start at 0, 100, 208 and 308; the eight bytes from 200 belong to none of
  // them and stay zero.
  const auto field = [&d](std::size_t offset, std::u16string text) {
    text.resize(50, u'%');
    for (std::size_t u = 0; u < 50; ++u) store_le(d.data() + offset + 2 * u, text[u]);
  };
  field(0, car);
  field(100, u"Driver");
  field(208, track);
  field(308, config);
  return d;
}

TEST(AcPacket, OnlyValidCarInformationGivesAFrame) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* why;
  };
  CarInfo b;
  b.bytes[0] = 'b';
  CarInfo wrong_size;
  wrong_size.put<std::uint32_t>(4, 327);
  // The header still says 328 here, so the real length has to be checked as well as the one in the
  // header. In the same way, the one-byte case must be refused before the size at offset 4 is
  // read.
  std::vector<std::uint8_t> long_one = CarInfo().bytes;
  long_one.push_back(0);
  const std::vector<Case> cases = {
      {b.bytes, "'b' at 0"},   {wrong_size.bytes, "another size in the header"},
      {long_one, "329 bytes"}, {std::vector<std::uint8_t>(212, 0), "the lap record"},
      {{}, "empty"},           {{'a'}, "one byte"},
  };
  for (const auto& c : cases) {
    AcUdpState state;
    EXPECT_FALSE(parse_ac_packet(state, c.bytes)) << c.why;
    // A refused datagram must also leave the state alone, or later frames would carry names that
    // were never received.
    EXPECT_FALSE(state.handshake_seen) << c.why;
  }
  EXPECT_TRUE(parse(CarInfo()));
}

TEST(AcPacket, Gears) {
  struct Case {
    std::int32_t wire;
    double gear;
    double in_gear;
  };
  // The gear is the wire value less 1, held between 0 and 15, so 7 gives 6 and 40 gives 15. Wire
  // values 0 and 1 both end as gear 0, and flags.inGear tells them apart: it is 0 for wire value 1
  // alone.
  for (const Case& c : std::vector<Case>{{1, 0, 0},
                                         {0, 0, 1},
                                         {2, 1, 1},
                                         {7, 6, 1},
                                         {40, 15, 1},
                                         {-5, 0, 1},
                                         {2147483647, 15, 1}}) {
    const auto frame = parse(CarInfo().put<std::int32_t>(76, c.wire));
    EXPECT_EQ(value(*frame, "transmission.gear"), c.gear) << c.wire;
    EXPECT_EQ(value(*frame, "flags.inGear"), c.in_gear) << c.wire;
    EXPECT_EQ(frame->input.gear, c.gear) << c.wire;
  }
}

TEST(AcPacket, LapCounts) {
  struct Case {
    std::int32_t completed;
    std::int32_t count;
  };
  // The lap being driven is the completed count plus 1 and at least 1, so 4 gives 5 and -3 gives
  // 1. At the largest 32-bit value the addition must not overflow, and the count stays there.
  for (const Case& c : std::vector<Case>{{0, 1}, {-3, 1}, {4, 5}, {2147483647, 2147483647}}) {
    const auto frame = parse(CarInfo().put<std::int32_t>(52, c.completed));
    EXPECT_EQ(frame->input.lap_count, c.count) << c.completed;
    EXPECT_EQ(value(*frame, "timing.lapCount"), c.count) << c.completed;
  }
}

TEST(AcPacket, LapTimes) {
  // A last or best lap of 0 means no time yet: the channels are absent and the session input gets
  // -1. The running time at offset 40 has no such rule and passes through even when negative.
  const auto none = parse(CarInfo().put<std::int32_t>(40, -20).put<std::int32_t>(44, 0));
  EXPECT_TRUE(std::isnan(value(*none, "timing.lastLap")));
  EXPECT_TRUE(std::isnan(value(*none, "timing.bestLap")));
  EXPECT_EQ(none->input.last_lap_ms, -1);
  EXPECT_EQ(value(*none, "timing.currentLapTimeGame"), -20);  // negative kept
  EXPECT_EQ(none->input.current_lap_ms, -20);

  const auto laps = parse(CarInfo().put<std::int32_t>(44, 91234).put<std::int32_t>(48, 90001));
  EXPECT_EQ(value(*laps, "timing.lastLap"), 91234);
  EXPECT_EQ(value(*laps, "timing.bestLap"), 90001);
  EXPECT_EQ(laps->input.last_lap_ms, 91234);
}

TEST(AcPacket, Pedals) {
  struct Case {
    float gas;
    double channel;  // NaN: absent
    std::uint8_t byte;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // One wire fraction feeds two scales, a channel of 0 to 100 and a byte of 0 to 255. Both are
  // limited, so 1.7 gives 100 and 255. Half gives 127, since 127.5 is not rounded up. NaN drops
  // the channel, but the byte has no way to say absent and becomes 0.
  for (const Case& c :
       std::vector<Case>{{1.7F, 100, 255}, {-0.2F, 0, 0}, {kNaNf, nan, 0}, {0.5F, 50, 127}}) {
    const auto frame = parse(CarInfo().put<float>(56, c.gas).put<float>(60, c.gas));
    for (const char* id : {"inputs.throttle", "inputs.brake"}) {
      // NaN is not equal to itself, so an equality check could not confirm the absent channel.
      if (std::isnan(c.channel))
        EXPECT_TRUE(std::isnan(value(*frame, id))) << c.gas;
      else
        EXPECT_EQ(value(*frame, id), c.channel) << c.gas;
    }
    EXPECT_EQ(frame->input.throttle, c.byte) << c.gas;
    EXPECT_EQ(frame->input.brake, c.byte) << c.gas;
  }
  EXPECT_EQ(value(*parse(CarInfo().put<float>(64, 0.25F)), "inputs.clutch"), 25);
}

TEST(AcPacket, LapProgress) {
  // A fraction slightly past the line is held at 1. NaN and infinity are left out altogether,
  // since limiting infinity would claim a finished lap.
  const auto over = parse(CarInfo().put<float>(308, 1.02F));
  EXPECT_EQ(over->input.lap_fraction, 1.0);
  EXPECT_EQ(value(*over, "timing.lapProgress"), 1.0);
  const auto nan = parse(CarInfo().put<float>(308, kNaNf));
  EXPECT_FALSE(nan->input.lap_fraction);
  EXPECT_TRUE(std::isnan(value(*nan, "timing.lapProgress")));
  const auto inf = parse(CarInfo().put<float>(308, std::numeric_limits<float>::infinity()));
  EXPECT_FALSE(inf->input.lap_fraction);
}

TEST(AcPacket, DirectValues) {
  CarInfo p;
  p.put<float>(16, 41.5F).put<std::uint8_t>(21, 3).put<std::uint8_t>(22, 0);
  p.put<std::uint8_t>(24, 1).put<std::uint8_t>(25, 1);
  p.put<float>(28, 0.1F).put<float>(32, -1.25F).put<float>(36, 0.5F).put<float>(68, 7200.0F);
  // Wheels are stored as four floats in a row, from front left at index 0 to rear right at index
  // 3, so wheels.rr reads 100 + 3 = 103 and its suspension height is 0.05 × 3 = 0.15.
  for (std::size_t w = 0; w < 4; ++w) {
    p.put<float>(84 + 4 * w, 100.0F + w);
    p.put<float>(260 + 4 * w, 0.33F);
    p.put<float>(292 + 4 * w, 0.05F * w);
  }
  p.put<float>(316, 10.0F).put<float>(320, kNaNf).put<float>(324, -30.0F);
  const auto frame = parse(p);
  EXPECT_EQ(value(*frame, "vehicle.speed"), 41.5);
  EXPECT_EQ(value(*frame, "flags.absActive"), 1);
  EXPECT_EQ(value(*frame, "flags.tcsActive"), 0);
  EXPECT_EQ(value(*frame, "flags.inPitLane"), 1);
  EXPECT_EQ(value(*frame, "flags.pitLimiter"), 1);
  // 0.1 has no exact float, so the widened value differs slightly from the double 0.1 and needs a
  // tolerance. Values such as -1.25 and 0.5 are exact and are compared directly.
  EXPECT_NEAR(value(*frame, "motion.gVertical"), 0.1, 1e-7);
  EXPECT_EQ(value(*frame, "motion.gLateral"), -1.25);
  EXPECT_EQ(value(*frame, "motion.gLongitudinal"), 0.5);
  EXPECT_EQ(value(*frame, "engine.rpm"), 7200);
  EXPECT_EQ(value(*frame, "wheels.rr.angularVelocity"), 103);
  EXPECT_NEAR(value(*frame, "tyres.fl.radius"), 0.33, 1e-7);
  EXPECT_NEAR(value(*frame, "suspension.rr.height"), 0.15, 1e-7);
  EXPECT_EQ(value(*frame, "motion.position.x"), 10);
  EXPECT_TRUE(std::isnan(value(*frame, "motion.position.y")));
  const model::SessionInput& in = frame->input;
  EXPECT_TRUE(in.on_track);
  EXPECT_EQ(in.speed, 41.5F);
  EXPECT_EQ(in.rpm, 7200.0F);
  ASSERT_TRUE(in.position);
  // One bad axis does not cost the whole position: the input keeps all three values with NaN in
  // the middle, while as a channel the y axis is absent.
  EXPECT_EQ((*in.position)[2], -30.0F);
  EXPECT_TRUE(std::isnan((*in.position)[1]));
  EXPECT_FALSE(frame->game_time_ms);
  EXPECT_FALSE(frame->standings);
}

TEST(AcPacket, TextsFollowTheHandshakeAnswer) {
  AcUdpState state;
  const auto before = parse_ac_packet(state, CarInfo().bytes);
  EXPECT_TRUE(before->meta.empty());

  // The answer gives no frame, yet it changes the state, so the empty result must not be read as a
  // refused datagram.
  EXPECT_FALSE(parse_ac_packet(
      state, padded_handshake(u"ks_mazda_mx5_cup", u"ks_red_bull_ring", u"layout_gp")));
  EXPECT_TRUE(state.handshake_seen);
  EXPECT_EQ(state.car_name, "ks_mazda_mx5_cup");
  EXPECT_EQ(state.driver_name, "Driver");
  const auto after = parse_ac_packet(state, CarInfo().bytes);
  const std::vector<TextChannel> texts = {
      {"vehicle.carName", display_name_from_id("ks_mazda_mx5_cup")},
      {"vehicle.carId", "ks_mazda_mx5_cup"},
      {"session.trackName", track_display_name("ks_red_bull_ring", "layout_gp")},
      {"session.trackId", "ks_red_bull_ring (layout_gp)"},
  };
  // The comparison covers the order too, and the checks on meta[2] and meta[3] below rely on it.
  EXPECT_EQ(after->meta, texts);

  // An all-'%' configuration: the track alone.
  parse_ac_packet(state, padded_handshake(u"ks_mazda_mx5_cup", u"ks_red_bull_ring", u""));
  // A second answer replaces the first, so the earlier layout must not linger and the track id
  // loses its part in brackets.
  EXPECT_EQ(state.track_config, "");
  const auto no_layout = parse_ac_packet(state, CarInfo().bytes);
  EXPECT_EQ(no_layout->meta[2],
            TextChannel("session.trackName", display_name_from_id("ks_red_bull_ring")));
  EXPECT_EQ(no_layout->meta[3], TextChannel("session.trackId", "ks_red_bull_ring"));
}

TEST(AcPacket, HandshakeNamesStopAtFiftyUnits) {
  std::u16string long_name(60, u'x');
  AcUdpState state;
  // The helper cuts the name to 50 units, which leaves no padding to mark its end. The reader has
  // to stop at the field's edge, or it would run on into the driver field that starts at byte 100.
  parse_ac_packet(state, padded_handshake(long_name, u"", u""));
  EXPECT_EQ(state.car_name, std::string(50, 'x'));
  EXPECT_EQ(state.track_name, "");
  EXPECT_TRUE(parse_ac_packet(state, CarInfo().bytes)->meta.size() == 2);  // car texts only
}

TEST(AcDemo, HandshakeReadsBack) {
  const auto bytes =
      encode_demo_ac_handshake("ks_mazda_mx5_cup", "Demo Driver", "ks_vallelunga", "club_circuit");
  ASSERT_EQ(bytes.size(), 408u);
  EXPECT_EQ(gt7::protocol::raw::load_le<std::uint32_t>(bytes.data() + 200), 4242u);
  EXPECT_EQ(gt7::protocol::raw::load_le<std::uint32_t>(bytes.data() + 204), 1u);
  // The last unit of the car field is padding, as the encoder fills the rest of a field with '%'
  // and not with zeros.
  EXPECT_EQ(gt7::protocol::raw::load_le<char16_t>(bytes.data() + 2 * 49), u'%');  // padded
  AcUdpState state;
  EXPECT_FALSE(parse_ac_packet(state, bytes));
  EXPECT_EQ(state.car_name, "ks_mazda_mx5_cup");
  EXPECT_EQ(state.driver_name, "Demo Driver");
  EXPECT_EQ(state.track_name, "ks_vallelunga");
  EXPECT_EQ(state.track_config, "club_circuit");
}

TEST(AcDemo, HandshakeCutsLongNamesAndKeepsPairs) {
  const std::string long_name(70, 'y');
  // 48 'z' then a code point beyond the basic plane: the pair does not fit in 49 units.
  const std::string pair_name = std::string(48, 'z') + "\U0001F600";
  // The encoder keeps one unit of each 50-unit field for padding, so 70 letters become 49. The
  // emoji takes two units and would end at 50; it is dropped whole, because half a pair is not a
  // valid character and could not be turned into UTF-8.
  const auto bytes = encode_demo_ac_handshake(long_name, pair_name, "t", "");
  AcUdpState state;
  parse_ac_packet(state, bytes);
  EXPECT_EQ(state.car_name, std::string(49, 'y'));
  EXPECT_EQ(state.driver_name, std::string(48, 'z'));
  EXPECT_EQ(state.track_config, "");
}

TEST(AcDemo, CarInformationParses) {
  const auto step = demo_car::demo_step_at(600);
  const auto datagrams = encode_demo_ac_packet(step);
  ASSERT_EQ(datagrams.size(), 1u);
  ASSERT_EQ(datagrams[0].size(), 328u);
  AcUdpState state;
  // Sent first so that the frame below has its four texts.
  parse_ac_packet(state, encode_demo_ac_handshake("ks_mazda_mx5_cup", "D", "ks_vallelunga", ""));
  const auto frame = parse_ac_packet(state, datagrams[0]);
  ASSERT_TRUE(frame);
  const auto& car = step.car;
  EXPECT_EQ(value(*frame, "vehicle.speed"), car.speed);
  EXPECT_EQ(value(*frame, "engine.rpm"), car.engine_rpm);
  EXPECT_EQ(value(*frame, "transmission.gear"), car.gear & 15);
  EXPECT_EQ(value(*frame, "flags.absActive"), 0);
  EXPECT_NEAR(value(*frame, "motion.gLateral"), 0.8, 1e-6);
  EXPECT_EQ(value(*frame, "wheels.fl.angularVelocity"), car.wheel_angular_velocity[0]);
  EXPECT_EQ(value(*frame, "tyres.rr.radius"), car.tyre_radius[3]);
  EXPECT_EQ(value(*frame, "suspension.fl.height"), car.suspension_height[0]);
  // Progress is a distance divided by a length and sent as a float, so it is compared with a
  // tolerance. Speed, rpm and the wheel values are floats sent unchanged and must come back
  // exactly.
  EXPECT_NEAR(*frame->input.lap_fraction, step.lap_distance_m / step.lap_length_m, 1e-6);
  // The parser never reports a lap below 1, so a demo car whose count is still 0 has to be
  // compared with 1.
  EXPECT_EQ(frame->input.lap_count, std::max<int>(car.lap_count, 1));
  EXPECT_EQ(frame->input.throttle, car.throttle);
  EXPECT_EQ(frame->input.position, car.position);
  // The wire carries whole milliseconds, so the fraction is lost and the time may be off by up to
  // 1.
  EXPECT_NEAR(*frame->input.current_lap_ms, *demo_car::demo_current_lap_ms(car), 1);
  EXPECT_EQ(frame->meta.size(), 4u);
  EXPECT_EQ(frame->meta[1], TextChannel("vehicle.carId", "ks_mazda_mx5_cup"));
}

TEST(AcRequests, TwelveBytes) {
  const auto op = [](const std::array<std::uint8_t, 12>& r) {
    return std::array<std::uint32_t, 3>{gt7::protocol::raw::load_le<std::uint32_t>(r.data()),
                                        gt7::protocol::raw::load_le<std::uint32_t>(r.data() + 4),
                                        gt7::protocol::raw::load_le<std::uint32_t>(r.data() + 8)};
  };
  // Each request is three little-endian 32-bit words, and the two differ in the last one alone, 0
  // for the handshake and 1 for the subscription.
  EXPECT_EQ(op(kAcHandshakeRequest), (std::array<std::uint32_t, 3>{1, 1, 0}));
  EXPECT_EQ(op(kAcSubscribeRequest), (std::array<std::uint32_t, 3>{1, 1, 1}));
}

}  // namespace
}  // namespace varnell_core::games::ac
