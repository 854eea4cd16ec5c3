/*
 * Checks the packed form of lap samples from both ends. One path encodes samples and decodes them
 * again. Another builds payloads byte by byte with header and put_record, so a mistake shared by
 * encoder and decoder can't cancel itself out. A payload is a five-byte header and fixed-size
 * records, and a blob is that payload deflated. The remaining tests feed the decoder malformed or
 * oversized input, which must give no value, and check the JSON form.
 */
#include "storage/samples/samples_blob.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "codec/deflate.h"
#include "json/json.h"
#include "support/non_finite.h"

namespace model = varnell_core::model;

using namespace varnell_core::storage::samples;
namespace codec = varnell_core::codec;

namespace {

using Bytes = std::vector<std::uint8_t>;
using varnell_test::float_values::kNaN;
constexpr float kInf = std::numeric_limits<float>::infinity();

// Gives a repeatable sample whose fields vary with i at different periods: gear runs 0 to 6, odd i
// has a NaN at tyre index 2, one sample in three has a lap fraction and one in five is off track.
// For i = 1 that is gear 1, the NaN, fraction 0.0025 and off_track false, values the JSON test
// relies on.
model::LapSample make_sample(int i) {
  model::LapSample s;
  s.t = 16.7f * static_cast<float>(i);
  s.x = -1347.3f + static_cast<float>(i);
  s.y = 12.25f;
  s.z = 500.5f - static_cast<float>(i);
  s.speed = 61.5f;
  s.rpm = 7250.0f;
  s.gear = static_cast<std::uint8_t>(i % 7);
  s.throttle = 255;
  // Over the 400 samples of the round trip this passes through every byte value and wraps at 256.
  s.brake = static_cast<std::uint8_t>(i % 256);
  s.fuel = 42.125f;
  s.tyre_temp = {81.5f, 82.0f, i % 2 ? kNaN : 79.0f, 80.25f};
  s.dist = 1.5f * static_cast<float>(i);
  // The decoder drops a fraction outside 0 to 1, so i must stay within 400 for the round trip to
  // hold. The largest used there is 397 / 400 = 0.9925.
  if (i % 3 == 1) s.lap_fraction = static_cast<float>(i) / 400.0f;  // within 0-1
  s.off_track = i % 5 == 0;
  return s;
}

// The bit comparison also tells 0.0 from -0.0. lap_fraction is compared as an optional, so a
// missing value equals only another missing one.
void expect_same(const model::LapSample& a, const model::LapSample& b) {
  // Bitwise: NaN tyre temperatures must come back as NaN.
  auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
  EXPECT_EQ(bits(a.t), bits(b.t));
  EXPECT_EQ(bits(a.x), bits(b.x));
  EXPECT_EQ(bits(a.y), bits(b.y));
  EXPECT_EQ(bits(a.z), bits(b.z));
  EXPECT_EQ(bits(a.speed), bits(b.speed));
  EXPECT_EQ(bits(a.rpm), bits(b.rpm));
  EXPECT_EQ(a.gear, b.gear);
  EXPECT_EQ(a.throttle, b.throttle);
  EXPECT_EQ(a.brake, b.brake);
  EXPECT_EQ(bits(a.fuel), bits(b.fuel));
  for (int k = 0; k < 4; ++k) EXPECT_EQ(bits(a.tyre_temp[k]), bits(b.tyre_temp[k]));
  EXPECT_EQ(bits(a.dist), bits(b.dist));
  EXPECT_EQ(a.lap_fraction, b.lap_fraction);
  EXPECT_EQ(a.off_track, b.off_track);
}

// Writes the low byte first whatever the host's byte order: 0x7FC00000 becomes 00 00 C0 7F. The
// four bytes must already exist in b, since it overwrites and doesn't grow.
void put_u32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}
void put_f32(Bytes& b, std::size_t at, float v) { put_u32(b, at, std::bit_cast<std::uint32_t>(v)); }

// Gives a payload of the exact length its count asks for, with all records zeroed: header(2, 3,
// 56) is 5 + 3 * 56 = 173 bytes. Zeroed records decode, so tests about length or count need not
// fill them.
Bytes header(std::uint8_t format, std::uint32_t count, std::size_t record) {
  Bytes b(5 + count * record);
  b[0] = format;
  put_u32(b, 1, count);
  return b;
}

// One record placed by hand at the documented offsets.
void put_record(Bytes& b, std::size_t at, bool with_fraction, float fraction) {
  put_f32(b, at + 0, 1234.5f);   // t
  put_f32(b, at + 4, -10.25f);   // x
  put_f32(b, at + 8, 3.0f);      // y
  put_f32(b, at + 12, 99.5f);    // z
  put_f32(b, at + 16, 55.0f);    // speed
  put_f32(b, at + 20, 6100.0f);  // rpm
  put_f32(b, at + 24, 20.5f);    // fuel
  b[at + 28] = 4;                // gear
  b[at + 29] = 200;              // throttle
  b[at + 30] = 17;               // brake
  b[at + 31] = 7;                // off_track: any non-zero byte
  put_f32(b, at + 32, 70.0f);
  put_f32(b, at + 36, 71.0f);
  // These are the bits of a quiet NaN, written as an integer so that the exact pattern is fixed.
  put_u32(b, at + 40, 0x7FC00000u);  // rear-left: no reading
  put_f32(b, at + 44, 73.0f);
  put_f32(b, at + 48, 812.75f);  // dist
  // Offset 52 exists only in the 56-byte records of format 2. In format 1 it's already the start
  // of the next record, or the end of the buffer after the last one.
  if (with_fraction) put_f32(b, at + 52, fraction);
}

// Exact float comparison is right here because the decoder only has to copy the bits put_record
// stored. The lap fraction is left to the callers, as it depends on the format and the case.
void expect_hand_record(const model::LapSample& s) {
  EXPECT_EQ(s.t, 1234.5f);
  EXPECT_EQ(s.x, -10.25f);
  EXPECT_EQ(s.y, 3.0f);
  EXPECT_EQ(s.z, 99.5f);
  EXPECT_EQ(s.speed, 55.0f);
  EXPECT_EQ(s.rpm, 6100.0f);
  EXPECT_EQ(s.fuel, 20.5f);
  EXPECT_EQ(s.gear, 4);
  EXPECT_EQ(s.throttle, 200);
  EXPECT_EQ(s.brake, 17);
  EXPECT_TRUE(s.off_track);
  EXPECT_EQ(s.tyre_temp[0], 70.0f);
  EXPECT_EQ(s.tyre_temp[1], 71.0f);
  EXPECT_TRUE(std::isnan(s.tyre_temp[2]));
  EXPECT_EQ(s.tyre_temp[3], 73.0f);
  EXPECT_EQ(s.dist, 812.75f);
}

// Turns a hand-built payload into the blob that decode_lap_samples takes;
// decode_lap_samples_payload takes the bytes before this step.
Bytes deflate(const Bytes& payload) { return *codec::deflate_raw(payload, 6); }

}  // namespace

TEST(LapSamplesBlob, RoundTripsEveryField) {
  std::vector<model::LapSample> in;
  for (int i = 0; i < 400; ++i) in.push_back(make_sample(i));
  // make_sample leaves samples 2 and 3 without a fraction, so these add both ends of the accepted
  // range.
  in[2].lap_fraction = 0.0f;
  in[3].lap_fraction = 1.0f;
  const auto out = decode_lap_samples(encode_lap_samples(in));
  ASSERT_TRUE(out);
  // Must stop the test on a mismatch, because the loop below indexes both lists by the size of
  // one.
  ASSERT_EQ(out->size(), in.size());
  for (std::size_t i = 0; i < in.size(); ++i) expect_same((*out)[i], in[i]);
}

TEST(LapSamplesBlob, EmptyListIsAFiveBytePayloadAndDecodesToEmpty) {
  const Bytes blob = encode_lap_samples({});
  // Format byte 2 and a four-byte count of zero. The header is kept even for an empty list, which
  // sets a lap without samples apart from an empty payload, which is refused.
  EXPECT_EQ(*codec::inflate_raw(blob, 100), (Bytes{2, 0, 0, 0, 0}));
  const auto out = decode_lap_samples(blob);
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->empty());
}

TEST(LapSamplesBlob, EncoderPlacesFieldsAtTheDocumentedOffsets) {
  model::LapSample s;
  s.t = 1234.5f;
  s.x = -10.25f;
  s.y = 3.0f;
  s.z = 99.5f;
  s.speed = 55.0f;
  s.rpm = 6100.0f;
  s.fuel = 20.5f;
  s.gear = 4;
  s.throttle = 200;
  s.brake = 17;
  s.off_track = true;
  s.tyre_temp = {70.0f, 71.0f, std::bit_cast<float>(0x7FC00000u), 73.0f};
  s.dist = 812.75f;
  s.lap_fraction = 0.5f;
  Bytes expected = header(2, 1, 56);
  put_record(expected, 5, true, 0.5f);
  // put_record stored 7 in this byte to test the decoder, so it's replaced before the comparison.
  expected[5 + 31] = 1;  // the encoder writes 0 or 1
  EXPECT_EQ(encode_lap_samples_payload(std::vector{s}), expected);

  s.lap_fraction.reset();
  // A missing fraction is stored as NaN rather than left out, which keeps the record at 56 bytes.
  // The decoder reads NaN back as no value.
  put_u32(expected, 5 + 52, 0x7FC00000u);
  EXPECT_EQ(encode_lap_samples_payload(std::vector{s}), expected);
  EXPECT_EQ(*codec::inflate_raw(encode_lap_samples(std::vector{s}), 1000), expected);
}

TEST(LapSamplesBlob, DecodesHandBuiltFormatTwo) {
  struct Case {
    float stored;
    std::optional<float> read;
  };
  // Both ends of 0 to 1 are kept. Values outside, infinity and NaN lose only the fraction: the
  // other fields of the same record must still decode.
  const Case cases[] = {{0.25f, 0.25f},       {0.0f, 0.0f},          {1.0f, 1.0f},
                        {1.5f, std::nullopt}, {-0.1f, std::nullopt}, {kInf, std::nullopt},
                        {kNaN, std::nullopt}};
  Bytes payload = header(2, std::size(cases), 56);
  for (std::size_t i = 0; i < std::size(cases); ++i)
    put_record(payload, 5 + 56 * i, true, cases[i].stored);
  const auto out = decode_lap_samples(deflate(payload));
  ASSERT_TRUE(out);
  ASSERT_EQ(out->size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    expect_hand_record((*out)[i]);
    EXPECT_EQ((*out)[i].lap_fraction, cases[i].read) << i;
  }
}

TEST(LapSamplesBlob, DecodesHandBuiltFormatOneWithoutLapFractions) {
  // Format 1 records are 52 bytes, so this payload has 5 + 2 * 52 = 109 and its second record
  // starts at byte 57.
  Bytes payload = header(1, 2, 52);
  put_record(payload, 5, false, 0);
  put_record(payload, 5 + 52, false, 0);
  const auto out = decode_lap_samples(deflate(payload));
  ASSERT_TRUE(out);
  ASSERT_EQ(out->size(), 2u);
  for (const auto& s : *out) {
    expect_hand_record(s);
    EXPECT_FALSE(s.lap_fraction);
  }
}

TEST(LapSamplesBlob, MalformedBlobsDecodeToNone) {
  Bytes good = header(2, 3, 56);
  Bytes longer = good;
  longer.push_back(0);
  Bytes shorter(good.begin(), good.end() - 1);
  Bytes format3 = good;
  format3[0] = 3;
  Bytes format1_with_v2_records = good;
  // Three records of format 1 need 5 + 3 * 52 = 161 bytes, but the buffer keeps the 173 of format
  // 2.
  format1_with_v2_records[0] = 1;
  const Bytes blob = deflate(good);
  const Bytes cut(blob.begin(), blob.begin() + blob.size() / 2);
  struct Case {
    const char* name;
    Bytes blob;
  };
  const Case cases[] = {
      {"one byte too many", deflate(longer)},
      {"one byte too few", deflate(shorter)},
      {"unknown format", deflate(format3)},
      {"format 1 length mismatch", deflate(format1_with_v2_records)},
      {"four-byte payload", deflate(Bytes{2, 0, 0, 0})},
      {"empty payload", deflate(Bytes{})},
      {"zero bytes", Bytes{}},
      {"stream cut short", cut},
      {"not deflate", Bytes{0xff, 0xff, 0xff, 0xff}},
  };
  // The unchanged blob must decode, or the refusals below would prove nothing about the changes
  // made to it.
  ASSERT_TRUE(decode_lap_samples(blob));
  for (const auto& c : cases) EXPECT_FALSE(decode_lap_samples(c.blob)) << c.name;
}

TEST(LapSamplesBlob, CountAboveTheLimitIsRefusedEvenWhenTheLengthMatches) {
  // The buffer is as long as its count asks, so a length check alone would let it through.
  const Bytes payload = header(2, kMaxBlobSamples + 1, 56);
  EXPECT_FALSE(decode_lap_samples_payload(payload));
  EXPECT_FALSE(decode_lap_samples(deflate(payload)));
}

TEST(LapSamplesBlob, InflationStopsAtTheLimit) {
  // A complete payload of the most a live lap records followed by more bytes is cut one
  // byte past its count's length, which then does not match.
  Bytes full = header(2, kMaxDecodedSamples, 56);
  const auto out = decode_lap_samples(deflate(full));
  ASSERT_TRUE(out);
  EXPECT_EQ(out->size(), kMaxDecodedSamples);
  Bytes longer = full;
  longer.resize(longer.size() + 100, 0xAB);
  EXPECT_FALSE(decode_lap_samples(deflate(longer)));

  // A small count padded past the limit does not match its length.
  Bytes padded = header(2, 10, 56);
  // Ten records account for 5 + 560 = 565 bytes; the rest is zero padding.
  padded.resize(kMaxPayloadBytes + 1);
  EXPECT_FALSE(decode_lap_samples(deflate(padded)));
}

// Regression: a blob was inflated up to the format's 216,000 samples whatever a live lap
// can hold; its header, inflated alone, now tells first.
TEST(LapSamplesBlob, ACountAboveALiveLapIsRefusedFromTheHeader) {
  const struct Case {
    std::uint32_t count;
    bool whole;  // the full payload, else the header alone
    bool oversized;
    bool decodes;
    const char* why;
  } cases[] = {
      {108'000, true, false, true, "the most a live lap records"},
      {108'001, true, true, false, "one more"},
      {216'000, false, true, false, "the format's limit, header alone"},
      {0xFFFFFFFF, false, true, false, "the largest count"},
      {3, true, false, true, "a short lap"},
  };
  for (const Case& c : cases) {
    // With the header alone, the count is written over a zero afterwards. Passing 0xFFFFFFFF to
    // header would try to allocate that many records.
    Bytes payload = c.whole ? header(2, c.count, 56) : header(2, 0, 56);
    put_u32(payload, 1, c.count);
    const Bytes blob = deflate(payload);
    // The answer comes from the count, so it's true even where no records follow. Decoding those
    // would fail on length as well, and this check tells the two reasons apart.
    EXPECT_EQ(is_oversized_lap_samples(blob), c.oversized) << c.why;
    EXPECT_EQ(decode_lap_samples(blob).has_value(), c.decodes) << c.why;
  }
  // Without five whole bytes there is no count to judge, so the blob isn't called oversized.
  EXPECT_FALSE(is_oversized_lap_samples(Bytes{}));
  EXPECT_FALSE(is_oversized_lap_samples(deflate(Bytes{2, 0xFF})));  // no whole header
}

TEST(LapSamplesBlob, JsonFormWritesNonFiniteValuesAsNullAndWidensFloats) {
  model::LapSample s = make_sample(1);  // NaN rear-left tyre, with a lap fraction
  s.rpm = kInf;
  auto v = lap_sample_value(s);
  EXPECT_TRUE(v["tyre_temp"][2].is_null());
  EXPECT_EQ(v["tyre_temp"].size(), 4u);
  EXPECT_TRUE(v["rpm"].is_null());
  EXPECT_EQ(v["gear"], 1);
  EXPECT_EQ(v["off_track"], false);
  // The 32-bit value widened exactly, as every answer writes a float.
  EXPECT_EQ(varnell_core::json::dump(v["x"]), "-1346.300048828125");
  EXPECT_EQ(v["x"].get<double>(), static_cast<double>(s.x));
  s.lap_fraction.reset();
  EXPECT_TRUE(lap_sample_value(s)["lap_fraction"].is_null());
}
