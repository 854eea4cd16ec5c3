#include "remote/wire/telemetry_codec.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace wire = varnell_core::remote::wire;
namespace normalized = varnell_core::normalized;

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

Bytes f32_bytes(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  return {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
          static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
}

Bytes tail(const Bytes& message, std::size_t from) {
  return {message.begin() + from, message.end()};
}

// A full frame whose channel i holds i + offset.
normalized::Frame frame_of(double offset, std::uint64_t seq = 1) {
  normalized::Frame frame;
  frame.seq = seq;
  frame.t = 16.5 * static_cast<double>(seq);
  frame.cap = 4;
  frame.source = 1;
  for (std::size_t i = 0; i < frame.v.size(); ++i) frame.v[i] = static_cast<double>(i) + offset;
  return frame;
}

TEST(TelemetryEncoder, HeaderIsLittleEndianWithTheTimesBits) {
  wire::TelemetryEncoder encoder;
  const std::vector<double> values(10, 2.0);
  const Bytes message = wire::encode_telemetry_values(encoder, {5, 1.5, 1, 0}, values);
  const Bytes header = {0x05, 0,    0,    0,    0,   0, 0,    0,     // seq 5
                        0,    0,    0,    0,    0,   0, 0xF8, 0x3F,  // t 1.5
                        0x01, 0x00, 0x0A, 0x00, 0x01};  // cap 1, source 0, n 10, keyframe
  ASSERT_EQ(message.size(), 21u + 40u);
  EXPECT_EQ(Bytes(message.begin(), message.begin() + 21), header);
  for (std::size_t i = 0; i < 10; ++i)
    EXPECT_EQ(Bytes(message.begin() + 21 + 4 * i, message.begin() + 25 + 4 * i), f32_bytes(2.0f));

  // A NaN time with a payload keeps every bit: t is copied, never converted.
  const double odd_t = std::bit_cast<double>(0x7FF8'0000'0000'0123ull);
  const Bytes again = wire::encode_telemetry_values(encoder, {6, odd_t, 1, 0}, values);
  std::uint64_t bits = 0;
  std::memcpy(&bits, again.data() + 8, 8);
  EXPECT_EQ(bits, 0x7FF8'0000'0000'0123ull);
}

TEST(TelemetryEncoder, DeltaCarriesTheBitmapThenTheChangedValuesInOrder) {
  wire::TelemetryEncoder encoder;
  std::vector<double> values(10, 1.0);
  wire::encode_telemetry_values(encoder, {1, 0, 1, 0}, values);
  values[0] = 3.0;
  values[9] = -4.0;
  const Bytes delta = wire::encode_telemetry_values(encoder, {2, 0, 1, 0}, values);
  EXPECT_EQ(delta[20], 0);
  Bytes body = {0x01, 0x02};
  for (float v : {3.0f, -4.0f}) {
    const Bytes b = f32_bytes(v);
    body.insert(body.end(), b.begin(), b.end());
  }
  EXPECT_EQ(tail(delta, 21), body);
}

TEST(TelemetryEncoder, FullCatalogueSizes) {
  wire::TelemetryEncoder encoder;
  const normalized::Frame frame = frame_of(0.25);
  EXPECT_EQ(wire::encode_telemetry_frame(encoder, frame).size(), 1053u);
  EXPECT_EQ(wire::encode_telemetry_frame(encoder, frame).size(), 54u);
  normalized::Frame changed = frame;
  for (std::size_t i = 0; i < 60; ++i) changed.v[i * 4] += 1;
  EXPECT_EQ(wire::encode_telemetry_frame(encoder, changed).size(), 54u + 240u);
}

// Messages 1, 41 and 81 are keyframes; a change of count at the 17th is one too and restarts
// nothing: the 41st is still a keyframe, the 18th a delta.
TEST(TelemetryEncoder, KeyframeEveryFortiethMessageAndOnACountChange) {
  wire::TelemetryEncoder encoder;
  const std::vector<double> ten(10, 1.0), eleven(11, 1.0);
  std::vector<int> keyframes;
  for (int message = 1; message <= 81; ++message) {
    const auto& values = message < 17 ? ten : eleven;
    const Bytes out = wire::encode_telemetry_values(encoder, {0, 0, 0, 0}, values);
    if (out[20] == 1) keyframes.push_back(message);
  }
  EXPECT_EQ(keyframes, (std::vector<int>{1, 17, 41, 81}));
  EXPECT_EQ(encoder.frames_encoded(), 81u);
}

// Unchanged means the same 32-bit pattern or two NaNs: +0 to -0 is sent, one NaN to another
// is not, and two doubles that narrow to one float are not either.
TEST(TelemetryEncoder, ChangeIsTheNarrowedBitPattern) {
  struct Case {
    double before, after;
    bool sent;
    const char* why;
  };
  const Case cases[] = {
      {0.0, -0.0, true, "+0 and -0 differ in their sign bit"},
      {kNaN, std::bit_cast<double>(0x7FF0'0000'0000'0001ull), false, "NaN then another NaN"},
      {kNaN, 1.0, true, "an absent value arrives"},
      {1.0, 1.0 + 1e-12, false, "both narrow to 1.0f"},
      {1e39, std::numeric_limits<double>::infinity(), false, "too large narrows to +inf"},
  };
  for (const Case& c : cases) {
    wire::TelemetryEncoder encoder;
    wire::encode_telemetry_values(encoder, {}, std::vector<double>{c.before});
    const Bytes delta = wire::encode_telemetry_values(encoder, {}, std::vector<double>{c.after});
    EXPECT_EQ(delta.size(), c.sent ? 26u : 22u) << c.why;
    EXPECT_EQ(delta[21], c.sent ? 1 : 0) << c.why;
  }
}

TEST(TelemetryEncoder, NarrowsToNearestFloat) {
  wire::TelemetryEncoder encoder;
  const Bytes out = wire::encode_telemetry_values(
      encoder, {}, std::vector<double>{0.1, -1e39, 3.4028235e38, kNaN, 3.4028235677973366e38});
  EXPECT_EQ(Bytes(out.begin() + 21, out.begin() + 25), f32_bytes(0.1f));
  EXPECT_EQ(Bytes(out.begin() + 25, out.begin() + 29),
            f32_bytes(-std::numeric_limits<float>::infinity()));
  EXPECT_EQ(Bytes(out.begin() + 29, out.begin() + 33),
            f32_bytes(std::numeric_limits<float>::max()));
  float nan_value = 0;
  std::memcpy(&nan_value, out.data() + 33, 4);
  EXPECT_TRUE(std::isnan(nan_value));
  // Halfway between the largest float and the next power of two: the tie goes to the even
  // neighbour, which is the infinity.
  EXPECT_EQ(Bytes(out.begin() + 37, out.begin() + 41),
            f32_bytes(std::numeric_limits<float>::infinity()));
}

// Every value of a decoded frame is the sent one narrowed and widened again, keyframes and
// deltas alike, with each message's own header.
TEST(TelemetryDecoder, FollowsTheEncoderOverManyFrames) {
  wire::TelemetryEncoder encoder;
  wire::TelemetryDecoder decoder;
  normalized::Frame frame = frame_of(0.1);
  for (std::uint64_t seq = 1; seq <= 100; ++seq) {
    frame.seq = seq;
    frame.t = 0.5 * static_cast<double>(seq);
    frame.cap = static_cast<std::uint8_t>(seq % 5);
    for (std::size_t i = 0; i < frame.v.size(); i += 1 + seq % 7) frame.v[i] += 0.37;
    if (seq % 9 == 0) frame.v[3] = kNaN;
    const auto decoded =
        wire::decode_telemetry_frame(decoder, wire::encode_telemetry_frame(encoder, frame));
    ASSERT_TRUE(decoded) << seq;
    EXPECT_EQ(decoded->seq, seq);
    EXPECT_EQ(decoded->t, frame.t);
    EXPECT_EQ(decoded->cap, frame.cap);
    EXPECT_EQ(decoded->source, frame.source);
    for (std::size_t i = 0; i < frame.v.size(); ++i) {
      const double expected = static_cast<double>(static_cast<float>(frame.v[i]));
      if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(decoded->v[i])) << seq << " " << i;
      } else {
        ASSERT_EQ(decoded->v[i], expected) << seq << " " << i;
      }
    }
  }
}

TEST(TelemetryDecoder, WidenValuesIsExact) {
  const std::vector<float> values = {0.1f, -0.0f, 3.5f};
  const std::vector<double> wide = wire::widen_values(values);
  ASSERT_EQ(wide.size(), 3u);
  EXPECT_EQ(wide[0], static_cast<double>(0.1f));
  EXPECT_TRUE(std::signbit(wide[1]));
  EXPECT_EQ(wide[2], 3.5);
}

// The message's first 21 bytes for a count, a keyframe flag and a body.
Bytes message_of(std::uint16_t n, std::uint8_t keyframe, const Bytes& body, std::uint64_t seq = 9) {
  Bytes out(21, 0);
  out[0] = static_cast<std::uint8_t>(seq);
  out[18] = static_cast<std::uint8_t>(n);
  out[19] = static_cast<std::uint8_t>(n >> 8);
  out[20] = keyframe;
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

Bytes floats(std::initializer_list<float> values) {
  Bytes out;
  for (float v : values) {
    const Bytes b = f32_bytes(v);
    out.insert(out.end(), b.begin(), b.end());
  }
  return out;
}

TEST(TelemetryDecoder, KeyframeOfFewerChannelsLeavesTheRestAbsent) {
  wire::TelemetryDecoder decoder;
  EXPECT_FALSE(wire::decode_telemetry_frame(decoder, Bytes(20, 0))) << "20 bytes";
  const auto empty = wire::decode_telemetry_frame(decoder, message_of(0, 1, {}));
  ASSERT_TRUE(empty) << "a 21-byte keyframe of count 0";
  EXPECT_EQ(empty->seq, 9u);
  for (double v : empty->v) EXPECT_TRUE(std::isnan(v));

  const auto three = wire::decode_telemetry_frame(decoder, message_of(3, 1, floats({1, 2, 3})));
  ASSERT_TRUE(three);
  EXPECT_EQ(three->v[2], 3.0);
  EXPECT_TRUE(std::isnan(three->v[3]));
  EXPECT_EQ(decoder.values().size(), 3u);
}

// Refused messages give no frame and change nothing the decoder holds; a delta cut short
// after some of its values were readable is refused whole (it used to half-apply).
TEST(TelemetryDecoder, RefusedMessagesLeaveTheDecoderAsItWas) {
  wire::TelemetryDecoder decoder;
  const Bytes before_keyframe = message_of(10, 0, Bytes{0, 0});
  EXPECT_FALSE(wire::decode_telemetry_frame(decoder, before_keyframe))
      << "delta before any keyframe";
  EXPECT_TRUE(wire::decode_telemetry_frame(decoder, message_of(0, 0, {})))
      << "a delta of count 0 matches an empty decoder";

  ASSERT_TRUE(wire::decode_telemetry_frame(decoder, message_of(3, 1, floats({1, 2, 3}))));
  const std::vector<float> held = decoder.values();
  const std::pair<Bytes, const char*> refused[] = {
      {message_of(4, 0, Bytes{0}), "a delta whose count differs"},
      {message_of(3, 0, {}), "a delta without its bitmap"},
      {message_of(3, 0, Bytes{0b101}), "a delta without its values"},
      {message_of(3, 0,
                  [] {
                    Bytes b{0b101};
                    const Bytes first = floats({7});
                    b.insert(b.end(), first.begin(), first.end());
                    return b;
                  }()),
       "a delta cut short after its first value"},
      {message_of(3, 1, floats({1, 2})), "a keyframe short of its values"},
      {message_of(259, 1, Bytes(259 * 4, 0)), "a keyframe of more than the catalogue's 258"},
  };
  for (const auto& [message, why] : refused) {
    EXPECT_FALSE(wire::decode_telemetry_frame(decoder, message)) << why;
    EXPECT_EQ(decoder.values(), held) << why;
  }
}

TEST(TelemetryDecoder, DeltaAppliesItsBitsAndIgnoresWhatFollows) {
  wire::TelemetryDecoder decoder;
  ASSERT_TRUE(wire::decode_telemetry_frame(
      decoder, message_of(10, 1, floats({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}))));
  const auto same = wire::decode_telemetry_frame(decoder, message_of(10, 0, Bytes{0, 0}, 11));
  ASSERT_TRUE(same) << "no bit set";
  EXPECT_EQ(same->seq, 11u);
  EXPECT_EQ(same->v[9], 9.0);

  // Bit 7 of the last byte stands past n = 10 and is no channel; 0xFF after the value is
  // trailing and ignored. Any keyframe byte but 1 is a delta.
  Bytes body = {0x00, 0x02 | 0x80};
  const Bytes v = floats({-9});
  body.insert(body.end(), v.begin(), v.end());
  body.push_back(0xFF);
  const auto changed = wire::decode_telemetry_frame(decoder, message_of(10, 7, body));
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->v[9], -9.0);
  EXPECT_EQ(changed->v[8], 8.0);
}

}  // namespace
