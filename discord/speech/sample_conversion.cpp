/*
 * Scales 16-bit samples to floats one by one; 16384 becomes 0.5, and an empty span gives an empty
 * vector.
 */
#include "discord/speech/sample_conversion.h"

namespace varnell_discord::speech {

std::vector<float> to_f32_samples(std::span<const std::int16_t> samples) {
  constexpr float kScale = 1.0F / 32768.0F;
  std::vector<float> out(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) out[i] = static_cast<float>(samples[i]) * kScale;
  return out;
}

}  // namespace varnell_discord::speech
