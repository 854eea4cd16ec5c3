/*
 * Builds a tone in one vector as a sine burst, a run of zero samples and a second burst, with
 * lengths scaled from seconds by the sample rate.
 */
#include "radio_tones.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace varnell_voicegen {

namespace {

constexpr double kBeepS = 0.070;
constexpr double kGapS = 0.020;
constexpr double kFadeS = 0.005;
constexpr double kAmplitude = 0.35 * 32767;

void append_beep(std::vector<std::int16_t>& out, double hz, int rate) {
  const int count = static_cast<int>(kBeepS * rate);
  const double fade = kFadeS * rate;
  for (int i = 0; i < count; ++i) {
    // Zero at both ends, so a beep starts and stops without a click; at 22,050 Hz the ramp is
    // 110.25 samples, giving sample 55 about half volume.
    const double envelope = std::min({1.0, i / fade, (count - 1 - i) / fade});
    const double x = std::sin(2 * std::numbers::pi * hz * i / rate);
    out.push_back(static_cast<std::int16_t>(std::lround(kAmplitude * envelope * x)));
  }
}

}  // namespace

std::vector<std::int16_t> radio_tone(bool opening, int sample_rate) {
  std::vector<std::int16_t> out;
  append_beep(out, opening ? 1'200 : 1'600, sample_rate);
  out.insert(out.end(), static_cast<std::size_t>(kGapS * sample_rate), 0);
  append_beep(out, opening ? 1'600 : 1'200, sample_rate);
  return out;
}

}  // namespace varnell_voicegen
