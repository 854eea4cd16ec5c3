#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace varnell_discord::speech {

// Each 16-bit sample divided by 32,768: -32768 becomes -1.0 and 32767 the float just below 1.
// The divisor is a power of two, so the multiplication by its inverse is exact.
std::vector<float> to_f32_samples(std::span<const std::int16_t> samples);

}  // namespace varnell_discord::speech
