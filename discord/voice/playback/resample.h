#pragma once

// The playback's one sound format: 48 kHz, two channels interleaved, as Opus sends it. Any clip
// rate is resampled to it by soxr (high quality), the one channel copied to both.

#include <span>
#include <vector>

#include "base/result.h"

namespace varnell_discord::voice::playback {

inline constexpr int kPlaybackRate = 48'000;
inline constexpr int kPlaybackChannels = 2;

// `samples` at `rate` Hz (1 Hz to 384 kHz) at 48 kHz, still one channel.
varnell_core::Result<std::vector<float>> resample_to_playback_rate(std::span<const float> samples,
                                                                   long rate);

// One channel to two, interleaved (left, right, left, …).
std::vector<float> mono_to_stereo(std::span<const float> mono);

}  // namespace varnell_discord::voice::playback
