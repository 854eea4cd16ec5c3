/*
 * Brings mono clips to the playback rate and then to interleaved stereo. Resampling works on the
 * single channel, so the filter runs once, and the doubling is a plain copy afterwards.
 */
#include "discord/voice/playback/resample.h"

#include <soxr.h>

#include <cmath>
#include <string>

namespace varnell_discord::voice::playback {

varnell_core::Result<std::vector<float>> resample_to_playback_rate(std::span<const float> samples,
                                                                   long rate) {
  // The bounds also keep the division below away from zero.
  if (rate <= 0 || rate > 384'000) return varnell_core::fail("the clip's rate is out of range");
  if (rate == kPlaybackRate) return std::vector<float>(samples.begin(), samples.end());
  // One second at 24,000 Hz has ratio 2, so the output gets 48,000 + 64 places.
  const double ratio = static_cast<double>(kPlaybackRate) / static_cast<double>(rate);
  // soxr's one-shot call flushes its filter into the room it is given; a little more than the
  // exact length leaves the tail in.
  std::vector<float> out(static_cast<std::size_t>(std::ceil(samples.size() * ratio)) + 64);
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  std::size_t used = 0;
  std::size_t made = 0;
  const soxr_error_t error =
      soxr_oneshot(static_cast<double>(rate), kPlaybackRate, 1, samples.data(), samples.size(),
                   &used, out.data(), out.size(), &made, &io, &quality, nullptr);
  // soxr returns null on success and a message otherwise.
  if (error) return varnell_core::fail(std::string("resampling failed: ") + error);
  // Cuts the spare room down to what soxr really wrote.
  out.resize(made);
  return out;
}

std::vector<float> mono_to_stereo(std::span<const float> mono) {
  std::vector<float> stereo(mono.size() * 2);
  // Sample 3 of the input lands at places 6 and 7.
  for (std::size_t at = 0; at < mono.size(); ++at) stereo[2 * at] = stereo[2 * at + 1] = mono[at];
  return stereo;
}

}  // namespace varnell_discord::voice::playback
