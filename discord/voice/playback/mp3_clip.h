#pragma once

// One mp3 clip decoded whole, in memory, with no hint of its format: mpg123's feed reader
// finds the frames itself, and every channel is mixed down to one. The bytes are outside
// input (a clip resolver may hand anything): their size and the decoded length are bounded
// before anything is allocated for them.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"

namespace varnell_discord::voice::playback {

// The largest clip taken at all, and the longest sound kept of one (the engineer's callouts
// and Max's answers last a few seconds).
inline constexpr std::size_t kMaxClipBytes = std::size_t{8} << 20;
inline constexpr int kMaxClipSeconds = 60;

struct MonoClip {
  std::vector<float> samples;  // -1..1, one channel
  long rate = 0;               // Hz, as the clip's frames give it
};

// The clip's sound, or why there is none: "the clip is empty", "the clip is too large",
// "no mp3 audio in the clip", "the clip changes its format", "the clip is too long" or
// mpg123's own text.
varnell_core::Result<MonoClip> decode_mp3_clip(std::span<const std::uint8_t> bytes);

}  // namespace varnell_discord::voice::playback
