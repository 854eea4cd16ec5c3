#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"

// RIFF WAV files read into the speech recogniser's form: mono samples at 16 kHz in -1..1.
namespace varnell_core::codec {

inline constexpr std::uint32_t kSpeechRate = 16'000;

struct WavAudio {
  std::uint32_t rate = 0;      // Hz, of the file
  std::uint16_t channels = 0;  // of the file
  std::size_t frames = 0;      // sample frames in the file's data
  std::vector<float> samples;  // mono at 16 kHz, floor(frames * 16,000 / rate) of them
};

// Reads PCM 16-bit or IEEE float 32-bit data (also in the extensible format), 1 to 8
// channels, 8 to 48 kHz: the channels are averaged to mono, floats clamped to -1..1 (NaN gives
// 0), and the result resampled linearly to 16 kHz. A data chunk that claims more than the
// file holds keeps the whole frames that are there (files written to a pipe announce no
// size). Errors: "not a WAV file" (no RIFF/WAVE header, no "fmt " before the "data" chunk, no
// data chunk), "unsupported WAV format" (any other encoding, channel count or rate, or a
// block size that does not match). Any thread.
Result<WavAudio> read_wav(std::span<const std::uint8_t> bytes);

// `input` (mono, `rate` Hz) resampled linearly to floor(size * 16,000 / rate) samples.
std::vector<float> resample_to_speech_rate(std::span<const float> input, std::uint32_t rate);

// A PCM 16-bit WAV file of `samples` (`channels` interleaved at `rate` Hz), as read_wav reads
// it back.
std::vector<std::uint8_t> wav_pcm16_bytes(std::span<const std::int16_t> samples, std::uint32_t rate,
                                          std::uint16_t channels);

}  // namespace varnell_core::codec
