/*
 * Packs lap samples into a binary payload, compresses it for storage, and reverses both steps. A
 * payload is a format byte, a 32-bit count and then records of fixed size. Writing uses format 2,
 * while reading also accepts format 1, whose records have no lap fraction. Decoding a blob
 * inflates the header first to learn the count, and then no more than that count can need, so the
 * header bounds the work before the records are read.
 */
#include "storage/samples/samples_blob.h"

#include <bit>
#include <cmath>

#include "codec/deflate.h"
#include "json/json.h"

namespace varnell_core::storage::samples {

namespace {

constexpr std::uint8_t kFormatV1 = 1;
constexpr std::uint8_t kFormatV2 = 2;
constexpr int kLevel = 6;
// Quiet NaN stored for an absent lap fraction.
constexpr std::uint32_t kAbsentFraction = 0x7FC00000u;

// Writes the lowest byte first by shifting, so the stored bytes do not depend on the machine's
// byte order. get_u32 must mirror this order.
void put_u32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}
// Stores the float's bit pattern without converting its value, so a fraction comes back exactly as
// it was written.
void put_f32(std::uint8_t* p, float v) { put_u32(p, std::bit_cast<std::uint32_t>(v)); }

std::uint32_t get_u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
float get_f32(const std::uint8_t* p) { return std::bit_cast<float>(get_u32(p)); }

// Widened exactly to a double, as every answer writes a 32-bit value.
json::Value f32_or_null(float v) { return json::number(static_cast<double>(v)); }

}  // namespace

std::vector<std::uint8_t> encode_lap_samples_payload(std::span<const model::LapSample> samples) {
  // One format byte and four count bytes come before the records. The fields written below fill
  // bytes 0 to 55 of a record, and decode_lap_samples_payload reads them at the same offsets, so
  // the two must change together.
  std::vector<std::uint8_t> payload(5 + kRecordBytes * samples.size());
  payload[0] = kFormatV2;
  put_u32(payload.data() + 1, static_cast<std::uint32_t>(samples.size()));
  std::uint8_t* r = payload.data() + 5;
  for (const model::LapSample& s : samples) {
    put_f32(r + 0, s.t);
    put_f32(r + 4, s.x);
    put_f32(r + 8, s.y);
    put_f32(r + 12, s.z);
    put_f32(r + 16, s.speed);
    put_f32(r + 20, s.rpm);
    put_f32(r + 24, s.fuel);
    r[28] = s.gear;
    r[29] = s.throttle;
    r[30] = s.brake;
    r[31] = s.off_track ? 1 : 0;
    for (std::size_t i = 0; i < 4; ++i) put_f32(r + 32 + 4 * i, s.tyre_temp[i]);
    put_f32(r + 48, s.dist);
    if (s.lap_fraction)
      put_f32(r + 52, *s.lap_fraction);
    else
      put_u32(r + 52, kAbsentFraction);
    r += kRecordBytes;
  }
  return payload;
}

std::vector<std::uint8_t> encode_lap_samples(std::span<const model::LapSample> samples) {
  auto blob = codec::deflate_raw(encode_lap_samples_payload(samples), kLevel);
  // An empty result means that compression failed. Even a lap without samples has a five-byte
  // payload, so success does not give an empty blob.
  return blob ? std::move(*blob) : std::vector<std::uint8_t>{};
}

std::optional<std::vector<model::LapSample>> decode_lap_samples_payload(
    std::span<const std::uint8_t> payload) {
  // The format byte and the count take five bytes, and the count is read from bytes 1 to 4 below.
  if (payload.size() <= 4) return std::nullopt;
  std::size_t record = 0;
  if (payload[0] == kFormatV1)
    record = kRecordBytesV1;
  else if (payload[0] == kFormatV2)
    record = kRecordBytes;
  else
    return std::nullopt;
  const std::size_t count = get_u32(payload.data() + 1);
  // Checked before the count is used for the size calculation and the allocation, so a damaged
  // count cannot ask for a huge vector.
  if (count > kMaxBlobSamples) return std::nullopt;
  // The size must match exactly; a payload that was cut short and one with bytes left over are
  // both refused.
  if (payload.size() != 5 + count * record) return std::nullopt;

  std::vector<model::LapSample> samples(count);
  const std::uint8_t* r = payload.data() + 5;
  for (model::LapSample& s : samples) {
    s.t = get_f32(r + 0);
    s.x = get_f32(r + 4);
    s.y = get_f32(r + 8);
    s.z = get_f32(r + 12);
    s.speed = get_f32(r + 16);
    s.rpm = get_f32(r + 20);
    s.fuel = get_f32(r + 24);
    s.gear = r[28];
    s.throttle = r[29];
    s.brake = r[30];
    s.off_track = r[31] != 0;
    for (std::size_t i = 0; i < 4; ++i) s.tyre_temp[i] = get_f32(r + 32 + 4 * i);
    s.dist = get_f32(r + 48);
    // The record size stands for the format here, so a format 1 sample keeps its fraction unset
    // and bytes past its record are not read.
    if (record == kRecordBytes) {
      const float f = get_f32(r + 52);
      // The NaN written for an absent fraction fails the finite test. A value outside 0 to 1 also
      // counts as absent, and the sample itself is kept: 0.25 is taken over, 1.5 is not.
      if (std::isfinite(f) && f >= 0.0f && f <= 1.0f) s.lap_fraction = f;
    }
    r += record;
  }
  return samples;
}

namespace {

constexpr std::size_t kHeaderBytes = 5;

// The count of the payload's header, inflating nothing past it.
std::optional<std::size_t> header_count(std::span<const std::uint8_t> blob) {
  auto head = codec::inflate_raw(blob, kHeaderBytes);
  // A stream that ends before five bytes has no complete count to read.
  if (!head || head->size() < kHeaderBytes) return std::nullopt;
  if ((*head)[0] != kFormatV1 && (*head)[0] != kFormatV2) return std::nullopt;
  return get_u32(head->data() + 1);
}

}  // namespace

std::optional<std::size_t> lap_samples_count(std::span<const std::uint8_t> blob) {
  const auto count = header_count(blob);
  // Unreadable and oversized blobs both give no count; is_oversized_lap_samples tells the two
  // apart.
  if (!count || *count > kMaxDecodedSamples) return std::nullopt;
  return count;
}

bool is_oversized_lap_samples(std::span<const std::uint8_t> blob) {
  const auto count = header_count(blob);
  // False for a header that cannot be read, so a false answer does not mean that the blob decodes.
  return count && *count > kMaxDecodedSamples;
}

std::optional<std::vector<model::LapSample>> decode_lap_samples(
    std::span<const std::uint8_t> blob) {
  const auto count = header_count(blob);
  if (!count || *count > kMaxDecodedSamples) return std::nullopt;
  // One byte past the longest payload of that count, so that a longer one still fails.
  auto payload = codec::inflate_raw(blob, kHeaderBytes + *count * kRecordBytes + 1);
  if (!payload) return std::nullopt;
  // The exact size check in there catches the extra byte, and also a header that promises more
  // records than the blob holds. Format 1 records are shorter, so the limit above is looser for
  // them, but the check is just as strict.
  return decode_lap_samples_payload(*payload);
}

json::Value lap_sample_value(const model::LapSample& s) {
  json::Value tyres = json::Value::array();
  for (float v : s.tyre_temp) tyres.push_back(f32_or_null(v));
  json::Value out = json::Value::object();
  out["t"] = f32_or_null(s.t);
  out["x"] = f32_or_null(s.x);
  out["y"] = f32_or_null(s.y);
  out["z"] = f32_or_null(s.z);
  out["speed"] = f32_or_null(s.speed);
  out["rpm"] = f32_or_null(s.rpm);
  out["gear"] = s.gear;
  out["throttle"] = s.throttle;
  out["brake"] = s.brake;
  out["fuel"] = f32_or_null(s.fuel);
  out["tyre_temp"] = std::move(tyres);
  out["dist"] = f32_or_null(s.dist);
  // The member is written as null when the fraction is absent, so sample objects have the same
  // members either way.
  out["lap_fraction"] = s.lap_fraction ? f32_or_null(*s.lap_fraction) : json::Value(nullptr);
  out["off_track"] = s.off_track;
  return out;
}

}  // namespace varnell_core::storage::samples
