// A WAV file given to the speech tools: refused, or read to exactly the samples its header
// allows (floor(frames * 16,000 / rate) mono samples in -1..1 from frames that fit the file).
#include <cmath>
#include <cstdint>
#include <span>

#include "codec/wav.h"

namespace codec = varnell_core::codec;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto audio = codec::read_wav(std::span<const std::uint8_t>(data, size));
  if (!audio) {
    if (audio.error() != "not a WAV file" && audio.error() != "unsupported WAV format")
      __builtin_trap();
    return 0;
  }
  if (audio->channels < 1 || audio->channels > 8) __builtin_trap();
  if (audio->rate < 8'000 || audio->rate > 48'000) __builtin_trap();
  if (audio->frames * audio->channels * 2 > size) __builtin_trap();  // at least 2 bytes a sample
  const std::uint64_t want =
      static_cast<std::uint64_t>(audio->frames) * codec::kSpeechRate / audio->rate;
  if (audio->samples.size() != want) __builtin_trap();
  for (const float s : audio->samples)
    if (!(s >= -1.0f && s <= 1.0f)) __builtin_trap();
  return 0;
}
