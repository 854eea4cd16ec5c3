/*
 * Feeds synthetic sine tones through magnitude_spectrum and queries the result with peak_hz and
 * magnitude_near. Inputs that have no usable spectrum give an empty one, and queries that find
 * nothing give 0, so neither step reports an error.
 */
#include "codec/spectrum.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace codec = varnell_core::codec;

namespace {

// `count` samples at 16 kHz of the sum of the tones (Hz, amplitude).
std::vector<float> tones(std::size_t count, std::vector<std::pair<double, double>> parts) {
  std::vector<float> out(count);
  for (std::size_t i = 0; i < count; ++i) {
    double value = 0.0;
    for (const auto& [hz, amplitude] : parts)
      value +=
          amplitude * std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / 16'000.0);
    out[i] = static_cast<float>(value);
  }
  return out;
}

TEST(Spectrum, PeakOfToneTable) {
  const struct {
    std::vector<float> samples;
    double peak;
    const char* why;
  } cases[] = {
      {tones(16'000, {{300.0, 0.5}}), 300.0, "1 s of 300 Hz, padded to 16,384"},
      {tones(16'000, {{300.0, 0.2}, {1000.0, 0.6}}), 1000.0, "the louder of two"},
      {tones(6'400, {{437.0, 0.3}}), 437.0, "an off-bin tone, refined between bins"},
      {tones(127'999, {{3000.0, 0.1}}), 3000.0, "the longest utterance"},
  };
  for (const auto& c : cases) {
    const auto spectrum = codec::magnitude_spectrum(c.samples, 16'000.0);
    EXPECT_NEAR(codec::peak_hz(spectrum), c.peak, 1.0) << c.why;
  }
}

TEST(Spectrum, AnAbsentToneHasNoEnergyBesideAPresentOne) {
  const auto spectrum = codec::magnitude_spectrum(tones(16'000, {{300.0, 0.5}}), 16'000.0);
  const double at_tone = codec::magnitude_near(spectrum, 300.0, 10.0);
  // A sine of amplitude 0.5 over 16,000 samples sums to about 0.5 * 16,000 / 2 = 4,000, so this
  // floor suits magnitudes that are not divided by the sample count.
  EXPECT_GT(at_tone, 1000.0);
  EXPECT_LT(codec::magnitude_near(spectrum, 1000.0, 10.0), at_tone * 1e-3);
}

TEST(Spectrum, EmptySilentAndBrokenInputs) {
  EXPECT_TRUE(codec::magnitude_spectrum({}, 16'000.0).magnitude.empty());
  const std::vector<float> one_second(16'000, 0.0f);
  EXPECT_TRUE(codec::magnitude_spectrum(one_second, 0.0).magnitude.empty()) << "no rate";
  EXPECT_TRUE(codec::magnitude_spectrum(one_second, std::nan("")).magnitude.empty());
  // Silence has no loudest bin; the exact comparison also rules out NaN.
  EXPECT_EQ(codec::peak_hz(codec::magnitude_spectrum(one_second, 16'000.0)), 0.0) << "silence";
  EXPECT_EQ(codec::peak_hz({}), 0.0);

  auto broken = tones(4'096, {{500.0, 0.5}});
  // One NaN left in place would spread through the sums into the whole spectrum.
  broken[100] = std::numeric_limits<float>::quiet_NaN();
  broken[200] = std::numeric_limits<float>::infinity();
  // 4,096 samples at 16 kHz put the bins 16,000 / 4,096 = 3.9 Hz apart, so the tolerance is about
  // one bin.
  EXPECT_NEAR(codec::peak_hz(codec::magnitude_spectrum(broken, 16'000.0)), 500.0, 4.0)
      << "a sample that is not finite counts as 0";

  const auto spectrum = codec::magnitude_spectrum(tones(1'024, {{500.0, 0.5}}), 16'000.0);
  EXPECT_EQ(codec::magnitude_near(spectrum, 20'000.0, 10.0), 0.0) << "past the top";
  EXPECT_EQ(codec::magnitude_near(spectrum, -500.0, 10.0), 0.0) << "below 0 Hz";
  // An infinite width has to be cut to the range of the spectrum before it can become bin
  // positions.
  EXPECT_GT(codec::magnitude_near(spectrum, 500.0, std::numeric_limits<double>::infinity()), 0.0);
  EXPECT_EQ(codec::magnitude_near(spectrum, std::nan(""), 10.0), 0.0);
}

}  // namespace
