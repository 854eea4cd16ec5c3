/*
 * Checks the binary log written for one lap, by comparing whole files with an independently built
 * layout and by reading single fields at fixed offsets. A file is a fixed part of 4,276 bytes,
 * then one 124-byte block per channel, then the samples of each channel in turn as 32-bit floats.
 * Because samples sit on an even 20 Hz grid, the trace is resampled first, and the sample count
 * sets the size of all that follows the blocks. The later tests take up that count, the
 * resampling, the text fields and the dates one at a time.
 */
#include "exports/motec_ld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "support/ld_bytes.h"
#include "support/ld_layout.h"
#include "support/non_finite.h"

namespace varnell_core::exports {
namespace {

using namespace varnell_test::ld;
using analysis::LapTrace;
using session::records::LapSummary;

using varnell_test::float_values::kNaN;
// Offset of the first channel block, which is also the size of a file without channels.
constexpr std::size_t kChannels = 4'276;

ExportContext gt7_context() { return {"GT7", "Mazda RX-7", "Spa", "Ana", 1'700'000'000'000}; }

LapSummary lap(std::int32_t number, double time_ms) {
  LapSummary summary;
  summary.number = number;
  summary.timeMs = time_ms;
  return summary;
}

LapTrace one_channel(std::string id, std::vector<float> time, std::vector<float> values) {
  return {std::move(time), {{std::move(id), std::move(values)}}};
}

// The samples of channel `i` of a log with `count` channels of `n` samples.
std::vector<float> samples_of(const std::vector<std::uint8_t>& file, std::size_t count,
                              std::size_t n, std::size_t i) {
  // All blocks come before any samples, so count is needed even to read the first channel. With 3
  // channels of 1 sample, channel 2 starts at 4,276 + 372 + 8 = 4,656.
  std::vector<float> out;
  for (std::size_t k = 0; k < n; ++k)
    out.push_back(f32(file, kChannels + 124 * count + 4 * (n * i + k)));
  return out;
}

TEST(MotecLd, TwoChannelLapMatchesTheLayoutByteForByte) {
  // Points off the 20 Hz grid, so that the samples are interpolated.
  const LapTrace trace{
      {0, 40, 120, 200},
      {{"vehicle.speed", {10, 20, 30, 40}}, {"engine.rpm", {1000, 2000, 4000, 6000}}}};
  const auto file = laps_to_motec_ld(gt7_context(), lap(3, 200), trace);

  const Layout layout{"14/11/2023",
                      "22:13:20",
                      "Ana",
                      "Mazda RX-7",
                      "Spa",
                      "GT7",
                      "3",
                      4,  // 200 ms at 20 Hz
                      {{"Ground Speed", "Speed", "km/h"}, {"Engine RPM", "RPM", "rpm"}}};
  auto e = layout_bytes(layout);
  // Two blocks of 124 bytes put the first samples at 4,276 + 248 = 4,524, and four floats later
  // the second channel starts at 4,540. Checking this first keeps a slip in the layout helper from
  // passing for a writer error.
  ASSERT_EQ(data_at(layout, 0), 4'524u);
  ASSERT_EQ(data_at(layout, 1), 4'540u);
  // Grid 0, 50, 100, 150 ms against points 0, 40, 120, 200; speed in m/s × the f32 of 3.6.
  const float speed[] = {10, 21.25f, 27.5f, 33.75f};
  // At 50 ms the grid lies 10 ms into the 80 ms between the points at 40 and 120, so rpm is 2000 +
  // 2000 × 10/80 = 2250 and speed 20 + 10 × 10/80 = 21.25.
  const float rpm[] = {1000, 2250, 3500, 4750};
  for (std::size_t k = 0; k < 4; ++k) {
    // The product is taken in float because the bytes must match exactly; a factor of 3.6 as a
    // double could round to another last bit.
    set_f32(e, 4'524 + 4 * k, speed[k] * 3.6f);
    set_f32(e, 4'540 + 4 * k, rpm[k]);
  }

  ASSERT_EQ(file.size(), e.size());
  for (std::size_t i = 0; i < e.size(); ++i)
    ASSERT_EQ(file[i], e[i]) << "first difference at " << i;
}

TEST(MotecLd, NoChannelsGiveTheBareHeaderAndBlocks) {
  // The lap length is still written without channels: 90 s at 20 Hz gives the 1,800 in the
  // expected layout, though no sample follows.
  const auto file = laps_to_motec_ld(gt7_context(), lap(1, 90'000), LapTrace{{0, 50}, {}});
  ASSERT_EQ(file.size(), 4'276u);
  EXPECT_EQ(u32(file, 8), 0u);
  EXPECT_EQ(u32(file, 12), 4'276u);
  EXPECT_EQ(u32(file, 86), 0u);
  EXPECT_EQ(
      file,
      layout_bytes({"14/11/2023", "22:13:20", "Ana", "Mazda RX-7", "Spa", "GT7", "1", 1800, {}}));
}

TEST(MotecLd, SampleCountCoversTheLapAtTwentyHertzWithinAnHour) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double lap_ms;
    std::vector<float> time;
    std::uint32_t n;
    const char* why;
  };
  // The longer of lap time and last point counts, at 20 samples a second, rounded and then held
  // between 1 and 72,000. So 90,010 ms gives 1,800.2 and thus 1,800, and an hour of 3,600,000 ms
  // gives the upper limit. A NaN on one side leaves the decision to the other, and the limit has
  // to apply before the conversion to an integer, where infinity or 1e300 has no valid result.
  const Case cases[] = {
      {90'000, {0, 50, 89'950}, 1'800, "the lap time is longer than the last point"},
      {89'000, {0, 90'010}, 1'800, "the last point is later than the lap time"},
      {0, {}, 1, "time 0 and an empty trace: at least one sample"},
      {17.5, {}, 1, "0.35 samples round to 0, then 1"},
      {75, {}, 2, "1.5 samples round half away from zero"},
      {std::nan(""), {0, 1'000}, 20, "a NaN lap time gives the trace's time"},
      {1'000, {0, kNaN}, 20, "a NaN last point gives the lap time"},
      {std::nan(""), {kNaN}, 1, "NaN on both sides is 0"},
      {1e12, {0, 50}, 72'000, "a lap time of 1e12 ms is held to an hour"},
      {5e3, {0, 1e12f}, 72'000, "so is a trace time"},
      {kInf, {}, 72'000, "+inf is an hour"},
      {-kInf, {}, 1, "-inf is 0"},
      {1e300, {}, 72'000, "beyond the f32 range"},
      {-500, {-100}, 1, "negative durations are 0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ld_sample_count(c.lap_ms, LapTrace{c.time, {}}), c.n) << c.why;
    const auto file = laps_to_motec_ld(
        gt7_context(), lap(1, c.lap_ms),
        one_channel("vehicle.speed", c.time, std::vector<float>(c.time.size(), 1)));
    EXPECT_EQ(file.size(), kChannels + 124 + 4 * c.n) << c.why;
    EXPECT_EQ(u32(file, kChannels + 12), c.n) << c.why;
  }
}

TEST(MotecLd, SpeedIsWrittenInKilometresPerHourUnderItsThreeNames) {
  // A lap of 100 ms has grid times 0 and 50, so two samples are written and the point at 100 is
  // not sampled.
  const auto file = laps_to_motec_ld(gt7_context(), lap(1, 100),
                                     one_channel("vehicle.speed", {0, 50, 100}, {10, 10, 10}));
  EXPECT_EQ(text(file, kChannels + 32, 32), "Ground Speed");
  EXPECT_EQ(text(file, kChannels + 64, 8), "Speed");
  EXPECT_EQ(text(file, kChannels + 72, 12), "km/h");
  EXPECT_EQ(samples_of(file, 1, 2, 0), (std::vector<float>{36, 36}));
}

TEST(MotecLd, ChannelBlocksAreLinkedBothWaysAndCounted) {
  const LapTrace trace{{0}, {{"a", {1}}, {"b", {2}}, {"c", {3}}}};
  const auto file = laps_to_motec_ld(gt7_context(), lap(1, 0), trace);
  // Each block holds the offsets of its neighbours, with 0 marking both ends of the chain. Blocks
  // are 124 bytes apart, hence 4,276, 4,400 and 4,524.
  const std::uint32_t previous[] = {0, 4'276, 4'400};
  const std::uint32_t next[] = {4'400, 4'524, 0};
  for (std::size_t i = 0; i < 3; ++i) {
    const std::size_t at = kChannels + 124 * i;
    EXPECT_EQ(u32(file, at), previous[i]) << i;
    EXPECT_EQ(u32(file, at + 4), next[i]) << i;
    EXPECT_EQ(u32(file, at + 8), kChannels + 3 * 124 + 4 * i) << i;
    EXPECT_EQ(u16(file, at + 16), 12'001 + i) << i;
  }
  EXPECT_EQ(samples_of(file, 3, 1, 2), std::vector<float>{3});
}

TEST(MotecLd, ResamplingBridgesHoldsAndNeverDividesByZero) {
  struct Case {
    std::vector<float> time;
    std::vector<float> values;
    std::vector<float> samples;  // at 0, 50, 100, ...
    const char* why;
  };
  // With {100, 100, 200} and {5, 9, 11}, the grid times 0 and 50 come before any point and take
  // the first value, 5. At 100 both equal points are passed and the later one, 9, counts; at 150
  // the value is halfway to 11, so 10. Interpolating between the two equal times would divide by
  // zero.
  const Case cases[] = {
      {{0, 50, 100, 150},
       {1, kNaN, 5, 7},
       {1, 1, 5, 7},
       "a NaN between finite values holds the last"},
      {{0, 50, 100}, {kNaN, kNaN, kNaN}, {0, 0, 0}, "no finite value at all: zeros"},
      {{0, 50, 50, 100}, {2, 4, 6, 8}, {2, 6, 8}, "equal times are passed together"},
      {{100, 100, 200},
       {5, 9, 11},
       {5, 5, 9, 10},
       "equal times ahead: the held value, no division"},
      {{30, 130}, {10, 20}, {10, 12, 17}, "before the first point: the first value"},
      {{0, 100}, {3, 9}, {3, 6, 9, 9}, "after the last point: the last finite value"},
      {{0, 50, 100}, {kNaN, 4, kNaN}, {0, 4, 4}, "a leading NaN is 0 until a value comes"},
      {{0, 50, 100}, {1, 2}, {1, 2, 2}, "a channel shorter than the time axis"},
  };
  for (const Case& c : cases) {
    // One grid step per expected sample makes the lap at least as long as each trace here, so the
    // lap time alone sets the count.
    const double lap_ms = 50.0 * static_cast<double>(c.samples.size());
    const auto file = laps_to_motec_ld(gt7_context(), lap(1, lap_ms),
                                       one_channel("engine.rpm", c.time, c.values));
    const std::size_t n = u32(file, kChannels + 12);
    ASSERT_EQ(n, c.samples.size()) << c.why;
    EXPECT_EQ(samples_of(file, 1, n, 0), c.samples) << c.why;
  }
}

TEST(MotecLd, TextFieldsKeepPrintableAsciiAndEndInZero) {
  ExportContext context = gt7_context();
  // A field of 64 bytes keeps 63 characters, as the last byte must be the closing zero. The ã is
  // two bytes in UTF-8 and both are dropped, which leaves "So Paulo".
  context.driver = std::string(70, 'd');
  context.track_name = "São Paulo";
  const auto file = laps_to_motec_ld(context, lap(3, 100), LapTrace{});
  EXPECT_EQ(text(file, 158, 64), std::string(63, 'd'));
  EXPECT_EQ(file[158 + 63], 0);
  EXPECT_EQ(text(file, 350, 64), "So Paulo");
  EXPECT_EQ(text(file, 2'916, 64), "So Paulo");
  EXPECT_EQ(text(file, 1'762, 64), "Varnell - GT7");
  EXPECT_EQ(text(file, 1'826, 64), "Lap 3");
  EXPECT_EQ(text(file, 1'890, 1'024), "GT7 lap 3");
  EXPECT_EQ(text(file, 1'572, 64), "GT7 lap 3");

  // The buffer is shorter than offset 2 plus width 6, so the write has to grow it to 8 bytes and
  // leave the two bytes before the field alone.
  std::vector<std::uint8_t> buffer(4, 0xEE);
  // The literal is split after \xA3 because a hex escape takes in all hex digits that follow, and
  // c, d, e and f would be read as part of it.
  ld_write_text_field(buffer, 2, 6,
                      "a\tb\x01\xC3\xA3"
                      "cdefg");
  EXPECT_EQ(buffer, (std::vector<std::uint8_t>{0xEE, 0xEE, 'a', 'b', 'c', 'd', 'e', 0}))
      << "extended, controls and UTF-8 bytes dropped, cut to width - 1";
}

TEST(MotecLd, StartDatesAreUtcForEveryStartTime) {
  struct Case {
    std::int64_t ms;
    const char* date;
    const char* time;
  };
  // -1 ms must round down to second -1; rounding towards zero would give 1970. The two extremes of
  // the 64-bit range show that years are written with as many digits as they need, and with a sign
  // before year 0.
  const Case cases[] = {
      {0, "01/01/1970", "00:00:00"},
      {1'700'000'000'000, "14/11/2023", "22:13:20"},
      {-1, "31/12/1969", "23:59:59"},  // seconds round down
      {951'782'400'000, "29/02/2000", "00:00:00"},
      {253'402'300'799'999, "31/12/9999", "23:59:59"},
      {253'402'300'800'000, "01/01/10000", "00:00:00"},
      {std::numeric_limits<std::int64_t>::max(), "17/08/292278994", "07:12:55"},
      {std::numeric_limits<std::int64_t>::min(), "16/05/-292275055", "16:47:04"},
  };
  for (const Case& c : cases) {
    const LdDateTime at = ld_date_time(c.ms);
    EXPECT_EQ(at.date, c.date) << c.ms;
    EXPECT_EQ(at.time, c.time) << c.ms;
  }
  ExportContext context = gt7_context();
  // Zero is a real start time and gives the 1970 date in the header; it does not mean that the
  // start is unknown.
  context.started_ms = 0;
  const auto file = laps_to_motec_ld(context, lap(1, 0), LapTrace{});
  EXPECT_EQ(text(file, 94, 16), "01/01/1970");
  EXPECT_EQ(text(file, 126, 16), "00:00:00");
}

}  // namespace
}  // namespace varnell_core::exports
