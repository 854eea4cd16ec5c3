/*
 * Lays out one lap as a MoTeC log in a zero-filled byte buffer that gets its full size before
 * anything is written. The channel table, the sample count and the data offset are settled first,
 * and the channel offsets follow from them. The header and text blocks come next, then for each
 * channel its descriptor block together with its resampled samples. The put_ helpers write
 * little-endian and do no bounds check, so they rely on that early sizing.
 */
#include "exports/motec_ld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "exports/export_number.h"
#include "exports/ld_channels.h"

namespace varnell_core::exports {
namespace {

// Fixed header values of the log as MoTeC's own loggers write them.
constexpr std::uint32_t kLdMarker = 0x40;
constexpr std::uint32_t kEventAt = 1'762;
// This offset and the vehicle's are themselves stored in the file as u16 pointers, each in the two
// bytes just before its block (2,914 and 4,014), so both must stay below 65,536.
constexpr std::uint16_t kVenueAt = 2'916;
constexpr std::uint16_t kVehicleAt = 4'016;
constexpr std::uint32_t kDeviceSerial = 8'004;
constexpr std::uint16_t kDeviceVersion = 420;
constexpr std::uint16_t kFirstChannelCounter = 12'001;
constexpr std::uint16_t kDataTypeFloat = 7;
// Tied to the literal 4 in the step of resample_into and in channel_bytes; the three must change
// together.
constexpr std::uint16_t kBytesPerSample = 4;
constexpr float kGridStepMs = 1000.0f / kLdSampleRateHz;

void put_u16(std::vector<std::uint8_t>& out, std::size_t at, std::uint16_t v) {
  out[at] = static_cast<std::uint8_t>(v);
  out[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

void put_u32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Copies the bits with memcpy because reading a float through an integer pointer is undefined
// behaviour. 1.0f has the bits 0x3F800000 and is stored as 00 00 80 3F.
void put_f32(std::vector<std::uint8_t>& out, std::size_t at, float v) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  put_u32(out, at, bits);
}

// File offsets are u32 in the format; a trace too large for them (none the database can
// hold) wraps instead of failing.
std::uint32_t offset32(std::uint64_t v) { return static_cast<std::uint32_t>(v); }

// Rounds toward minus infinity where C++ division truncates toward zero: -1 / 1000 gives -1 here,
// not 0, which puts times before 1970 in the right second and day. `b` must not be 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if (a % b != 0 && (a < 0) != (b < 0)) --q;
  return q;
}

// Holds for 0 to 99; a larger value would push the first character past '9'.
std::string two_digits(std::int64_t v) {
  return {static_cast<char>('0' + v / 10), static_cast<char>('0' + v % 10)};
}

// Value `i` of a channel, NaN past its end (a channel shorter than the time axis).
float value_at(const std::vector<float>& values, std::size_t i) {
  return i < values.size() ? values[i] : std::numeric_limits<float>::quiet_NaN();
}

// One channel onto the 20 Hz grid in one walk over the trace: linear between finite
// neighbours, else the last finite value held (the first one before it), 0 without any.
void resample_into(std::vector<std::uint8_t>& out, std::size_t at, const std::vector<float>& time,
                   const std::vector<float>& values, float scale, std::uint32_t n) {
  const std::size_t points = time.size();
  // `j` is the last trace point at or before the grid time. Grid times only grow, so it never
  // moves back and the cost is points plus samples.
  std::size_t j = 0;
  float held = std::numeric_limits<float>::quiet_NaN();
  for (std::uint32_t k = 0; k < n; ++k, at += 4) {
    const float t = static_cast<float>(k) * kGridStepMs;
    while (j + 1 < points && t >= time[j + 1]) {
      ++j;
      if (const float v = value_at(values, j); std::isfinite(v)) held = v;
    }
    // The loop above never visits point 0, so its value is taken here; it also serves grid times
    // that lie before the first point.
    if (j == 0 && points > 0) {
      if (const float v = value_at(values, 0); std::isfinite(v)) held = v;
    }
    float sample = held;
    if (j + 1 < points) {
      const float a = value_at(values, j);
      const float b = value_at(values, j + 1);
      // Demanding strictly rising times keeps two points with one timestamp from dividing by zero.
      // Points (0 ms, 10) and (100 ms, 20) give f = 0.5 and the sample 15 at t = 50.
      if (std::isfinite(a) && std::isfinite(b) && time[j + 1] > time[j] && t >= time[j]) {
        const float f = std::clamp((t - time[j]) / (time[j + 1] - time[j]), 0.0f, 1.0f);
        sample = a + f * (b - a);
      }
    }
    put_f32(out, at, std::isfinite(sample) ? sample * scale : 0.0f);
  }
}

}  // namespace

void ld_write_text_field(std::vector<std::uint8_t>& buffer, std::size_t offset, std::size_t width,
                         std::string_view text) {
  if (buffer.size() < offset + width) buffer.resize(offset + width, 0);
  std::size_t written = 0;
  for (char c : text) {
    // Stopping one byte short leaves room for the closing zero: a field of width 8 takes at most 7
    // characters.
    if (written + 1 >= width) break;
    const auto byte = static_cast<std::uint8_t>(c);
    // Bytes of multi-byte UTF-8 characters lie above 126 and vanish, so a unit "°C" is written as
    // "C".
    if (byte >= 32 && byte <= 126) buffer[offset + written++] = byte;
  }
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(offset + written),
            buffer.begin() + static_cast<std::ptrdiff_t>(offset + width), 0);
}

std::uint32_t ld_sample_count(double lap_time_ms, const analysis::LapTrace& trace) {
  const float lap = to_f32(lap_time_ms);
  const float last = trace.time.empty() ? 0.0f : trace.time.back();
  float duration = std::isnan(lap) ? last : std::isnan(last) ? lap : std::max(lap, last);
  // Must come before the conversion to an integer below, which is undefined for NaN, negative or
  // too large floats. An infinite lap time becomes one hour here.
  duration = std::isnan(duration) ? 0.0f : std::clamp(duration, 0.0f, kLdMaxDurationMs);
  // A lap of 90,000 ms with a last point at 90,120 ms gives 90.12 s × 20 = 1,802.4, so 1,802
  // samples.
  const float n = std::round(duration / 1000.0f * static_cast<float>(kLdSampleRateHz));
  return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(n));
}

LdDateTime ld_date_time(std::int64_t unix_ms) {
  const std::int64_t seconds = floor_div(unix_ms, 1000);
  const std::int64_t days = floor_div(seconds, 86'400);
  // In 0 to 86,399 even for negative times, thanks to the floored day: -1 ms is second -1 of day
  // -1, so 23:59:59 on 31/12/1969.
  const std::int64_t of_day = seconds - days * 86'400;
  // Civil date of a day count since 1970-01-01 (proleptic Gregorian, 400-year eras).
  const std::int64_t z = days + 719'468;
  // `z` counts days from 1 March of year 0, and an era is 400 years of 146,097 days. Years start
  // in March, so a leap day falls at the end of its year.
  const std::int64_t era = floor_div(z, 146'097);
  const std::int64_t doe = z - era * 146'097;
  const std::int64_t yoe = (doe - doe / 1'460 + doe / 36'524 - doe / 146'096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
  // `mp` is 0 for March and 11 for February. Day 0 gives doy 306 and mp 10, hence January; January
  // and February then belong to the next civil year, 1969 + 1 = 1970.
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return {two_digits(day) + "/" + two_digits(month) + "/" + std::to_string(year),
          two_digits(of_day / 3'600) + ":" + two_digits(of_day / 60 % 60) + ":" +
              two_digits(of_day % 60)};
}

std::vector<std::uint8_t> laps_to_motec_ld(const ExportContext& context,
                                           const session::records::LapSummary& summary,
                                           const analysis::LapTrace& trace) {
  std::vector<std::string_view> ids;
  ids.reserve(trace.channels.size());
  for (const auto& channel : trace.channels) ids.push_back(channel.id);
  const std::vector<LdChannel> channels = ld_channel_table(ids);
  const std::uint64_t count = channels.size();
  const std::uint32_t n = ld_sample_count(summary.timeMs, trace);
  // With two channels and 1,800 samples the data starts at 4,276 + 248 = 4,524, each channel takes
  // 7,200 bytes and the file is 18,924 bytes long.
  const std::uint64_t data_at = kLdChannelsAt + kLdChannelBlockBytes * count;
  const std::uint64_t channel_bytes = std::uint64_t{4} * n;

  std::vector<std::uint8_t> out(static_cast<std::size_t>(data_at + channel_bytes * count), 0);
  const std::string lap = std::to_string(summary.number);
  const std::string comment = context.game + " lap " + lap;
  const LdDateTime started = ld_date_time(context.started_ms);

  put_u32(out, 0, kLdMarker);
  put_u32(out, 8, count == 0 ? 0 : static_cast<std::uint32_t>(kLdChannelsAt));
  put_u32(out, 12, offset32(data_at));
  put_u32(out, 36, kEventAt);
  put_u16(out, 64, 1);
  put_u16(out, 66, 0x4240);
  put_u16(out, 68, 15);
  put_u32(out, 70, kDeviceSerial);
  ld_write_text_field(out, 74, 8, "ADL");
  put_u16(out, 82, kDeviceVersion);
  put_u16(out, 84, 0xADB0);
  put_u32(out, 86, offset32(count));
  ld_write_text_field(out, 94, 16, started.date);
  ld_write_text_field(out, 126, 16, started.time);
  ld_write_text_field(out, 158, 64, context.driver);
  ld_write_text_field(out, 222, 64, context.car_name);
  ld_write_text_field(out, 350, 64, context.track_name);
  put_u32(out, 1'502, 0xC81A4);
  ld_write_text_field(out, 1'572, 64, comment);

  // The event block's three texts run without a gap from 1,762 to 2,914, where the venue pointer
  // sits; widening one would overwrite what follows.
  ld_write_text_field(out, kEventAt, 64, "Varnell - " + context.game);
  ld_write_text_field(out, 1'826, 64, "Lap " + lap);
  ld_write_text_field(out, 1'890, 1'024, comment);
  put_u16(out, 2'914, kVenueAt);
  ld_write_text_field(out, kVenueAt, 64, context.track_name);
  put_u16(out, 4'014, kVehicleAt);
  ld_write_text_field(out, kVehicleAt, 64, context.car_name);

  for (std::uint64_t i = 0; i < count; ++i) {
    const std::size_t at = static_cast<std::size_t>(kLdChannelsAt + kLdChannelBlockBytes * i);
    const LdChannel& channel = channels[static_cast<std::size_t>(i)];
    // The blocks form a doubly linked list by file offset, with 0 as the end mark on both sides.
    put_u32(out, at, i == 0 ? 0 : offset32(at - kLdChannelBlockBytes));
    put_u32(out, at + 4, i + 1 == count ? 0 : offset32(at + kLdChannelBlockBytes));
    put_u32(out, at + 8, offset32(data_at + channel_bytes * i));
    put_u32(out, at + 12, n);
    // Gives each channel its own number, counted up from the first and kept to 16 bits.
    put_u16(out, at + 16, static_cast<std::uint16_t>(kFirstChannelCounter + i));
    put_u16(out, at + 18, kDataTypeFloat);
    put_u16(out, at + 20, kBytesPerSample);
    put_u16(out, at + 22, kLdSampleRateHz);
    // These four fields are the same for each channel, because the channel's own scale is already
    // multiplied into its samples.
    put_u16(out, at + 24, 0);  // shift
    put_u16(out, at + 26, 1);  // multiplier
    put_u16(out, at + 28, 1);  // scale
    put_u16(out, at + 30, 0);  // decimal places
    ld_write_text_field(out, at + 32, 32, channel.name);
    ld_write_text_field(out, at + 64, 8, channel.short_name);
    ld_write_text_field(out, at + 72, 12, channel.unit);
    // Table entry `i` and trace channel `i` belong together because ld_channel_table keeps order
    // and duplicates.
    resample_into(out, static_cast<std::size_t>(data_at + channel_bytes * i), trace.time,
                  trace.channels[static_cast<std::size_t>(i)].values, channel.scale, n);
  }
  return out;
}

}  // namespace varnell_core::exports
