#include "analysis/trace_blob.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "codec/gzip.h"
#include "trace_fixtures.h"

namespace {

using varnell_core::analysis::decode_lap_trace;
using varnell_core::analysis::encode_lap_trace;
using varnell_core::analysis::LapTrace;
namespace codec = varnell_core::codec;
using Bytes = std::vector<std::uint8_t>;

std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }

void expect_same_bits(const std::vector<float>& a, const std::vector<float>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(bits(a[i]), bits(b[i])) << "at " << i;
}

Bytes payload_of(const Bytes& blob) {
  auto inflated = codec::gzip_inflate(blob, 1 << 26);
  EXPECT_TRUE(inflated);
  return inflated ? inflated->bytes : Bytes{};
}

Bytes gzip(const Bytes& payload) { return *codec::gzip_compress(payload, 6); }

// Little-endian payload builder for hand-made blobs.
struct Payload {
  Bytes bytes;
  Payload& u8(std::uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  Payload& u16(std::uint16_t v) { return u8(v & 0xff).u8(v >> 8); }
  Payload& u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  Payload& f32(float v) { return u32(bits(v)); }
  Payload& text(std::string_view s) {
    bytes.insert(bytes.end(), s.begin(), s.end());
    return *this;
  }
  Payload& header(std::uint32_t n, std::uint16_t c) {
    u8(1).u32(n).u16(c);
    for (std::uint32_t i = 0; i < n; ++i) f32(static_cast<float>(i) * 50);
    return *this;
  }
};

// A payload of `n` zero times and `c` constant channels: a few hundred KB at most that
// decode to n × (c + 1) floats.
Bytes constant_channels(std::uint32_t n, std::uint16_t c) {
  Payload p;
  p.u8(1).u32(n).u16(c);
  p.bytes.resize(p.bytes.size() + 4 * std::size_t{n}, 0);
  for (int i = 0; i < c; ++i) p.u8(2).text("c" + std::to_string(i % 10)).u8(1).f32(1.0f);
  return p.bytes;
}

// A trace with odd values: several NaN patterns, -0.0 next to 0.0, a constant NaN channel.
LapTrace mixed_trace() {
  LapTrace trace = varnell_test::trace_of(6);
  const float other_nan = std::bit_cast<float>(0x7FC12345u);
  varnell_test::add_channel(trace, "lap.distance",
                            {0, 1.5f, 3, varnell_test::float_values::kNaN, 6, 7.25f});
  varnell_test::add_channel(trace, "vehicle.speed", {0, -0.0f, 1, 2, other_nan, 1e-40f});
  varnell_test::add_flat(trace, "flags.inPitLane", 1);
  varnell_test::add_flat(trace, "engine.oilTemp", other_nan);
  varnell_test::add_channel(trace, "car.brakeBias", {0, -0.0f, 0, 0, 0, 0});
  varnell_test::add_flat(trace, "vehicle.speed", 3);  // duplicates are kept in order
  return trace;
}

TEST(TraceBlob, RoundTripsBitForBit) {
  const LapTrace trace = mixed_trace();
  const Bytes blob = encode_lap_trace(trace);
  const auto back = decode_lap_trace(blob);
  ASSERT_TRUE(back);
  expect_same_bits(back->time, trace.time);
  ASSERT_EQ(back->channels.size(), trace.channels.size());
  for (std::size_t k = 0; k < trace.channels.size(); ++k) {
    EXPECT_EQ(back->channels[k].id, trace.channels[k].id);
    expect_same_bits(back->channels[k].values, trace.channels[k].values);
  }
  EXPECT_EQ(encode_lap_trace(*back), blob);  // and back to the same bytes
}

TEST(TraceBlob, PayloadLayout) {
  const Bytes payload = payload_of(encode_lap_trace(mixed_trace()));
  Payload expected;
  expected.header(6, 6);
  const auto full = [&](std::string_view id, const std::vector<float>& values) {
    expected.u8(static_cast<std::uint8_t>(id.size())).text(id).u8(2);
    for (float v : values) expected.f32(v);
  };
  const auto constant = [&](std::string_view id, std::uint32_t pattern) {
    expected.u8(static_cast<std::uint8_t>(id.size())).text(id).u8(1).u32(pattern);
  };
  const LapTrace trace = mixed_trace();
  full("lap.distance", trace.channels[0].values);
  full("vehicle.speed", trace.channels[1].values);
  constant("flags.inPitLane", bits(1.0f));
  constant("engine.oilTemp", 0x7FC12345u);
  full("car.brakeBias", trace.channels[4].values);  // -0.0 is not 0.0
  constant("vehicle.speed", bits(3.0f));
  EXPECT_EQ(payload, expected.bytes);
}

TEST(TraceBlob, ConstantChannelTakesSixBytesPlusItsId) {
  LapTrace trace = varnell_test::trace_of(1000);
  varnell_test::add_flat(trace, "car.engineMap", 4);
  EXPECT_EQ(payload_of(encode_lap_trace(trace)).size(), 7 + 4 * 1000 + 6 + 13u);
}

TEST(TraceBlob, TraceWithoutPointsWritesQuietNaNConstants) {
  LapTrace trace;
  trace.channels = {{"lap.distance", {}}, {"vehicle.speed", {}}};
  const Bytes payload = payload_of(encode_lap_trace(trace));
  Payload expected;
  expected.header(0, 2);
  expected.u8(12).text("lap.distance").u8(1).u32(0x7FC00000);
  expected.u8(13).text("vehicle.speed").u8(1).u32(0x7FC00000);
  EXPECT_EQ(payload, expected.bytes);
  const auto back = decode_lap_trace(encode_lap_trace(trace));
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->time.empty());
  ASSERT_EQ(back->channels.size(), 2u);
  EXPECT_TRUE(back->channels[1].values.empty());
}

// With no points a constant record still carries its four value bytes, more than a full
// record of the longest id holds: the reader must not cut the payload short of them.
TEST(TraceBlob, TraceWithoutPointsAndLongestIdsReadsBack) {
  LapTrace trace;
  trace.channels = {{std::string(255, 'a'), {}}, {std::string(252, 'b'), {}}};
  const auto back = decode_lap_trace(encode_lap_trace(trace));
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->time.empty());
  ASSERT_EQ(back->channels.size(), 2u);
  EXPECT_EQ(back->channels[0].id, std::string(255, 'a'));
  EXPECT_EQ(back->channels[1].id, std::string(252, 'b'));
  EXPECT_TRUE(back->channels[1].values.empty());
}

TEST(TraceBlob, DropsChannelsOfWrongLengthOrOverlongIds) {
  LapTrace trace = varnell_test::trace_of(3);
  varnell_test::add_channel(trace, "short", {1, 2});
  varnell_test::add_flat(trace, std::string(256, 'x'), 1);
  varnell_test::add_flat(trace, std::string(255, 'y'), 2);
  const auto back = decode_lap_trace(encode_lap_trace(trace));
  ASSERT_TRUE(back);
  ASSERT_EQ(back->channels.size(), 1u);
  EXPECT_EQ(back->channels[0].id, std::string(255, 'y'));
}

// Each kind of fault reads as no trace at all.
TEST(TraceBlob, RejectedBlobsDecodeToNothing) {
  const Bytes good = payload_of(encode_lap_trace(mixed_trace()));
  const auto cut = [&](std::size_t size) { return Bytes(good.begin(), good.begin() + size); };
  struct Case {
    const char* name;
    Bytes blob;  // already gzip unless noted
  };
  Bytes version2 = good;
  version2[0] = 2;
  Bytes too_many_points = Payload{}.u8(1).u32(72'001).u16(0).bytes;
  too_many_points.resize(too_many_points.size() + 4 * 72'001);
  Payload too_many_channels;
  too_many_channels.header(0, 81);
  for (int i = 0; i < 81; ++i) too_many_channels.u8(1).text("c").u8(1).f32(0);
  Bytes kind3 = Payload{}.header(1, 1).u8(1).text("a").u8(3).f32(0).bytes;
  Bytes bad_utf8 = Payload{}.header(1, 1).u8(2).text("\xC3\x28").u8(1).f32(0).bytes;
  Bytes not_gzip = good;  // a valid payload, but not compressed
  Bytes truncated_gzip = gzip(good);
  truncated_gzip.resize(truncated_gzip.size() - 6);
  const Case cases[] = {
      {"empty payload", gzip({})},
      {"version 2", gzip(version2)},
      {"header cut", gzip(cut(6))},
      {"n above 72000", gzip(too_many_points)},
      {"c above 80", gzip(too_many_channels.bytes)},
      {"inside the time axis", gzip(cut(7 + 4 * 3))},
      {"before a length byte", gzip(cut(7 + 4 * 6))},
      {"inside an id", gzip(cut(7 + 4 * 6 + 5))},
      {"before the kind", gzip(cut(7 + 4 * 6 + 13))},
      {"inside values", gzip(cut(7 + 4 * 6 + 14 + 10))},
      {"inside the last constant", gzip(cut(good.size() - 1))},
      {"kind 3", gzip(kind3)},
      {"id not UTF-8", gzip(bad_utf8)},
      {"not gzip", not_gzip},
      {"truncated gzip", truncated_gzip},
      {"no bytes", {}},
  };
  for (const Case& c : cases) EXPECT_FALSE(decode_lap_trace(c.blob)) << c.name;
  // The limits themselves are allowed: 72,000 points of the 73 channels a live lap has, or
  // the 80 channels of the format at fewer points.
  for (const auto& [n, c] : {std::pair<std::uint32_t, std::uint16_t>{72'000, 73}, {10'000, 80}}) {
    const auto limits = decode_lap_trace(gzip(constant_channels(n, c)));
    ASSERT_TRUE(limits) << n << " x " << c;
    EXPECT_EQ(limits->time.size(), n);
    EXPECT_EQ(limits->channels.size(), c);
  }
}

// Regression: a 9.7 KB blob of constant channels decoded to 23 MB, beyond any live lap, and
// a file of a thousand such laps made the exports and reports need gigabytes. The header,
// inflated alone, tells.
TEST(TraceBlob, ABlobClaimingMoreThanALiveLapIsRefusedFromItsHeader) {
  using varnell_core::analysis::is_oversized_lap_trace;
  const struct Case {
    std::uint32_t points;
    std::uint16_t channels;
    bool oversized;
    const char* why;
  } cases[] = {
      {72'000, 80, true, "the bomb: 72,000 points of 80 constant channels"},
      {72'000, 74, true, "one channel more than a live lap"},
      {72'000, 73, false, "the largest live trace"},
      {40'000, 80, false, "all 80 channels at fewer points"},
      {72'001, 1, true, "one point more than an hour"},
      {10, 81, true, "one channel more than the format"},
  };
  for (const Case& c : cases) {
    const Bytes blob = gzip(constant_channels(c.points, c.channels));
    EXPECT_LT(blob.size(), 400'000u) << c.why;
    EXPECT_EQ(is_oversized_lap_trace(blob), c.oversized) << c.why;
    if (c.oversized) {
      EXPECT_FALSE(decode_lap_trace(blob)) << c.why;
    }
  }
  // Only the header is read: a stream broken right after it is still told oversized.
  Bytes broken = gzip(constant_channels(72'000, 80));
  broken.resize(broken.size() / 2);
  EXPECT_TRUE(is_oversized_lap_trace(broken));
  EXPECT_FALSE(is_oversized_lap_trace(Bytes{}));
  EXPECT_FALSE(is_oversized_lap_trace(gzip(Bytes{1, 0})));  // no whole header
}

TEST(TraceBlob, IgnoresBytesAfterTheLastRecord) {
  Bytes payload = payload_of(encode_lap_trace(mixed_trace()));
  payload.insert(payload.end(), {9, 9, 9});
  const auto back = decode_lap_trace(gzip(payload));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->channels.size(), 6u);
}

// Inflation stops at 21,316,104 bytes: a complete trace followed by a huge tail still reads
// (the tail is cut unread), while a trace whose records need bytes past the cap does not.
TEST(TraceBlob, InflatedSizeIsCappedAndWhatFitsIsThePayload) {
  constexpr std::size_t kCap = varnell_core::analysis::kTraceBlobMaxPayload;
  Bytes payload = payload_of(encode_lap_trace(mixed_trace()));
  payload.resize(kCap + 1'000'000, 0);
  const auto with_tail = decode_lap_trace(gzip(payload));
  ASSERT_TRUE(with_tail);
  EXPECT_EQ(with_tail->channels.size(), 6u);

  // 72,000 points and 80 full channels with 255-byte ids: 23 MB of payload.
  Payload big;
  big.u8(1).u32(72'000).u16(80);
  big.bytes.resize(7 + 4 * 72'000, 0);
  for (int i = 0; i < 80; ++i) {
    big.u8(255).text(std::string(255, static_cast<char>('a' + i % 26))).u8(2);
    big.bytes.resize(big.bytes.size() + 4 * 72'000, 0);
  }
  ASSERT_GT(big.bytes.size(), kCap);
  EXPECT_FALSE(decode_lap_trace(gzip(big.bytes)));
}

}  // namespace
