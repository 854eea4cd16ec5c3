#pragma once

// The last steps before the wire for one call's mixed sound: Opus's soft clipping (its memory
// kept from frame to frame, so a loud passage bends instead of cracking) and the encoder at
// 48 kHz, two channels, 20 ms, music mode, 64 kbit/s. Owned by the call's send clock.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/result.h"

struct OpusEncoder;

namespace varnell_discord::voice::playback {

inline constexpr int kOpusBitrate = 64'000;
// Opus's largest frame.
inline constexpr std::size_t kMaxOpusFrameBytes = 1275;

class FrameEncoder {
 public:
  static varnell_core::Result<FrameEncoder> create();

  // Clips `frame` (kFrameSamples of the mix, changed in place) softly and encodes it.
  varnell_core::Result<std::vector<std::uint8_t>> encode(std::span<float> frame);

 private:
  struct Close {
    void operator()(OpusEncoder* encoder) const;
  };
  explicit FrameEncoder(OpusEncoder* encoder) : encoder_(encoder) {}

  std::unique_ptr<OpusEncoder, Close> encoder_;
  float soft_clip_memory_[2] = {0.0f, 0.0f};
};

}  // namespace varnell_discord::voice::playback
