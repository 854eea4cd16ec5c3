#pragma once

// Small mp3 clips made in the test by LAME: a sine tone, mono, at the clip rates the bot meets
// (16 kHz and 22.05 kHz speech, 44.1 kHz tones).

#include <lame/lame.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

namespace varnell_test {

inline std::vector<std::uint8_t> tone_mp3(int rate, double seconds, double hz = 1000.0,
                                          double amplitude = 0.5) {
  std::vector<short> pcm(static_cast<std::size_t>(rate * seconds));
  for (std::size_t at = 0; at < pcm.size(); ++at)
    pcm[at] =
        static_cast<short>(32767.0 * amplitude * std::sin(2.0 * std::numbers::pi * hz * at / rate));
  const std::unique_ptr<lame_global_flags, int (*)(lame_global_flags*)> lame(lame_init(),
                                                                             lame_close);
  lame_set_in_samplerate(lame.get(), rate);
  lame_set_out_samplerate(lame.get(), rate);
  lame_set_num_channels(lame.get(), 1);
  lame_set_mode(lame.get(), MONO);
  lame_set_brate(lame.get(), 64);
  lame_set_bWriteVbrTag(lame.get(), 0);
  lame_init_params(lame.get());
  std::vector<std::uint8_t> out(pcm.size() * 5 / 4 + 7200 + 7200);
  int written = lame_encode_buffer(lame.get(), pcm.data(), pcm.data(), static_cast<int>(pcm.size()),
                                   out.data(), static_cast<int>(out.size()));
  written +=
      lame_encode_flush(lame.get(), out.data() + written, static_cast<int>(out.size()) - written);
  out.resize(static_cast<std::size_t>(written));
  return out;
}

// The strongest frequency of `samples` at `rate` between 100 Hz and 4 kHz, in 10 Hz steps
// (a plain DFT at each step: slow, but the clips are short).
inline double peak_hz(const std::vector<float>& samples, int rate, std::size_t stride = 1) {
  double best_hz = 0;
  double best = -1;
  for (double hz = 100; hz <= 4000; hz += 10) {
    double re = 0;
    double im = 0;
    for (std::size_t at = 0; at * stride < samples.size(); ++at) {
      const double phase = 2.0 * std::numbers::pi * hz * at / rate;
      re += samples[at * stride] * std::cos(phase);
      im += samples[at * stride] * std::sin(phase);
    }
    if (re * re + im * im > best) {
      best = re * re + im * im;
      best_hz = hz;
    }
  }
  return best_hz;
}

}  // namespace varnell_test
