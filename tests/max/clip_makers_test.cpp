// The number clips: each family's mapping at the edges the recordings have.
#include "max/clip_makers.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "max_frame.h"
#include "support/non_finite.h"

namespace varnell_core::max {
namespace {

using Name = std::optional<std::string>;
using varnell_test::kInf;
using varnell_test::kNaN;

// Gaps are read by size, so a car ahead and one behind share a clip. Milliseconds round to tenths
// with halves up: 149 is 1.49 tenths and gives gp1, 150 gives gp2. 9,950 ms rounds to 100 tenths,
// one more than the gp clips reach, so it turns into gs10. Large finite gaps stop at gs60, while
// NaN and infinity give no clip.
TEST(MaxClips, GapsInTenthsThenSeconds) {
  const std::pair<double, Name> cases[] = {
      {40, "gp1"},  // no clip says zero tenths
      {-40, "gp1"},         {149, "gp1"},         {150, "gp2"},     {9'940, "gp99"},
      {9'950, "gs10"},      {-9'950, "gs10"},     {75'000, "gs60"}, {1e300, "gs60"},
      {kNaN, std::nullopt}, {kInf, std::nullopt},
  };
  for (const auto& [ms, clip] : cases) EXPECT_EQ(gap_clip(ms), clip) << ms;
}

// The time is rounded to tenths before it is split, so a carry reaches the seconds: 19,950 ms
// becomes 200 tenths, hence lt20 and ltd0. The range is checked on the rounded value too: 239,949
// ms is 2,399 tenths and still fits.
TEST(MaxClips, LapTimesFromTwentyToTwoHundredThirtyNineSeconds) {
  using Pair = std::optional<std::array<std::string, 2>>;
  const std::pair<double, Pair> cases[] = {
      {93'420, Pair({"lt93", "ltd4"})},
      {93'460, Pair({"lt93", "ltd5"})},
      {19'940, std::nullopt},  // 199 tenths: 19 s
      {19'950, Pair({"lt20", "ltd0"})},
      {239'949, Pair({"lt239", "ltd9"})},
      {240'000, std::nullopt},
      {-93'420, std::nullopt},
      {kNaN, std::nullopt},
  };
  for (const auto& [ms, clips] : cases) EXPECT_EQ(lap_time_clips(ms), clips) << ms;
}

// The test for less than one litre comes before the rounding, or 0.6 would be said as li1. Litres
// round (42.5 to 43), but laps are cut down (7.9 to 7), so the driver is not promised a lap the
// fuel cannot cover.
TEST(MaxClips, FuelLitresAndLapsWithTheirPhrasesBelowOne) {
  EXPECT_EQ(fuel_liters_clip(0.6), "f_liters_under1");
  EXPECT_EQ(fuel_liters_clip(1.4), "li1");
  EXPECT_EQ(fuel_liters_clip(42.5), "li43");
  EXPECT_EQ(fuel_liters_clip(130), "li100");
  EXPECT_EQ(fuel_laps_clip(0.4), "f_fuel_none");
  EXPECT_EQ(fuel_laps_clip(-3), "f_fuel_none");
  EXPECT_EQ(fuel_laps_clip(7.9), "fl7");
  EXPECT_EQ(fuel_laps_clip(99), "fl60");
  EXPECT_EQ(fuel_laps_clip(kNaN), std::nullopt);
}

// Up to 150 each degree has a clip, above that each twentieth: 151 goes to 160, and 170, midway,
// goes up to 180. 1,210 is the last value that still takes tp1200. At the low end, -0.4 rounds to
// zero but -0.6 to -1, which has no clip.
TEST(MaxClips, TemperaturesByDegreeThenByTwenty) {
  const std::pair<double, Name> cases[] = {
      {-0.4, "tp0"},         {-0.6, std::nullopt}, {64, "tp64"},   {150.4, "tp150"},
      {151, "tp160"},        {170, "tp180"},       {189, "tp180"}, {1'210, "tp1200"},
      {1'211, std::nullopt}, {kInf, std::nullopt},
  };
  for (const auto& [celsius, clip] : cases) EXPECT_EQ(temperature_clip(celsius), clip) << celsius;
}

TEST(MaxClips, PercentClamped) {
  EXPECT_EQ(percent_clip(-3), "pc0");
  EXPECT_EQ(percent_clip(60.5), "pc61");
  EXPECT_EQ(percent_clip(250), "pc100");
}

// Laps round up, so 4.2 is said as five, and a lap or less is the final lap. Zero laps falls
// through to the time, which is why 59,999 ms decides that case.
TEST(MaxClips, RemainingLapsBeforeTime) {
  const std::pair<normalized::Values, Name> cases[] = {
      {max_frame({{"session.raceLapsRemaining", 4.2}, {"session.timeRemaining", 600'000}}), "rl5"},
      {max_frame({{"session.raceLapsRemaining", 1}}), "f_final_lap"},
      {max_frame({{"session.raceLapsRemaining", 0.2}}), "f_final_lap"},
      {max_frame({{"session.raceLapsRemaining", 120}}), "rl70"},
      {max_frame({{"session.raceLapsRemaining", 0}, {"session.timeRemaining", 59'999}}),
       "f_last_minute"},
      {max_frame({{"session.timeRemaining", 125'000}}), "rm2"},
      {max_frame({{"session.timeRemaining", 9e6}}), "rm60"},
      {max_frame({{"session.timeRemaining", 0}}), std::nullopt},
      {max_frame(), std::nullopt},
  };
  for (const auto& [frame, clip] : cases) EXPECT_EQ(remaining_clip(frame), clip);
  EXPECT_EQ(remaining_clip(std::span<const double>()), std::nullopt);  // a short frame
}

}  // namespace
}  // namespace varnell_core::max
