/*
 * Turns sound samples into bin magnitudes and answers questions about them. magnitude_spectrum
 * windows the samples, pads them with zeros, transforms them in place and keeps the lower half;
 * peak_hz and magnitude_near then work on that result alone, using bin_hz to convert between bins
 * and Hz.
 */
#include "codec/spectrum.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace varnell_core::codec {

namespace {

// In place, iterative: bit-reversed order first, then the butterflies of each size.
void fft(std::vector<std::complex<double>>& x) {
  // The length must be a power of two, which magnitude_spectrum ensures.
  const std::size_t n = x.size();
  // j counts in bit-reversed order beside i: for n = 8 it runs 0, 4, 2, 6, 1, 5, 3, 7. Swapping
  // only when i < j keeps a pair from being swapped back.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(x[i], x[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
    const std::complex<double> step(std::cos(angle), std::sin(angle));
    for (std::size_t start = 0; start < n; start += len) {
      std::complex<double> w(1.0, 0.0);
      for (std::size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> even = x[start + k];
        const std::complex<double> odd = x[start + k + len / 2] * w;
        x[start + k] = even + odd;
        x[start + k + len / 2] = even - odd;
        w *= step;
      }
    }
  }
}

}  // namespace

Spectrum magnitude_spectrum(std::span<const float> samples, double sample_rate) {
  Spectrum out;
  // Written as a negation so that a NaN rate is refused too.
  if (samples.empty() || !(sample_rate > 0.0)) return out;
  const std::size_t count = std::min(samples.size(), kMaxSpectrumSamples);
  std::size_t size = 2;
  while (size < count) size <<= 1;
  std::vector<std::complex<double>> x(size);
  for (std::size_t i = 0; i < count; ++i) {
    const double window =
        count == 1 ? 1.0
                   : 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) /
                                          static_cast<double>(count - 1));
    // A single NaN or infinity would otherwise spread through the transform into the other bins.
    const double value = std::isfinite(samples[i]) ? samples[i] : 0.0;
    x[i] = value * window;
  }
  fft(x);
  out.bin_hz = sample_rate / static_cast<double>(size);
  // For real input the upper half mirrors the lower, so bins 0 to size/2 hold everything.
  out.magnitude.resize(size / 2 + 1);
  for (std::size_t k = 0; k < out.magnitude.size(); ++k) out.magnitude[k] = std::abs(x[k]);
  return out;
}

double peak_hz(const Spectrum& spectrum) {
  const auto& m = spectrum.magnitude;
  if (m.size() < 2) return 0.0;
  const auto strongest = std::max_element(m.begin() + 1, m.end());
  if (*strongest <= 0.0) return 0.0;
  const auto k = static_cast<std::size_t>(strongest - m.begin());
  double offset = 0.0;
  if (k + 1 < m.size()) {
    // The vertex of the parabola through the peak and its neighbours.
    const double before = m[k - 1];
    const double after = m[k + 1];
    const double bend = before - 2.0 * m[k] + after;
    // Neighbours 2 and 3 around a peak of 4 give a bend of -3 and an offset of about 0.17 bins,
    // towards the larger neighbour.
    if (bend != 0.0) offset = std::clamp(0.5 * (before - after) / bend, -0.5, 0.5);
  }
  return (static_cast<double>(k) + offset) * spectrum.bin_hz;
}

double magnitude_near(const Spectrum& spectrum, double hz, double width_hz) {
  const auto& m = spectrum.magnitude;
  if (m.empty() || !(spectrum.bin_hz > 0.0) || std::isnan(hz) || std::isnan(width_hz)) return 0.0;
  const double low = std::max(0.0, (hz - width_hz) / spectrum.bin_hz);
  const double top = static_cast<double>(m.size() - 1);
  const double high = std::min(top, (hz + width_hz) / spectrum.bin_hz);
  if (!(high >= low) || !(low <= top)) return 0.0;
  const auto first = static_cast<std::size_t>(std::ceil(low));
  const auto last = static_cast<std::size_t>(std::floor(high));
  double largest = 0.0;
  // A range between two bins, such as 2.3 to 2.6, gives first 3 and last 2, so nothing is visited
  // and the result is 0.
  for (std::size_t k = first; k <= last; ++k) largest = std::max(largest, m[k]);
  return largest;
}

}  // namespace varnell_core::codec
