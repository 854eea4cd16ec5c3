#pragma once

#include <cstddef>
#include <span>
#include <vector>

// The magnitude spectrum of a stretch of sound, for tools and tests that ask which tone a
// recording holds: a Hann window, zero padding to a power of two and a radix-2 FFT.
namespace varnell_core::codec {

// Longest input looked at: 2^20 samples (65 s at 16 kHz); the rest is ignored.
inline constexpr std::size_t kMaxSpectrumSamples = std::size_t{1} << 20;

struct Spectrum {
  std::vector<double> magnitude;  // bins 0 .. size/2, bin k at k * bin_hz
  double bin_hz = 0.0;
};

// Any thread. An empty input, or a rate that is not positive, gives an empty spectrum.
Spectrum magnitude_spectrum(std::span<const float> samples, double sample_rate);

// The frequency of the strongest bin above 0 Hz, refined between its neighbours (Hz); 0 for
// an empty or silent spectrum.
double peak_hz(const Spectrum& spectrum);

// The largest magnitude within `hz` ± `width_hz`, 0 outside the spectrum.
double magnitude_near(const Spectrum& spectrum, double hz, double width_hz);

}  // namespace varnell_core::codec
