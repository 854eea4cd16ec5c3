#pragma once

// One speaker's Opus decoder at the receive rate, 16 kHz mono. Owned by the receiver of its
// call; no lock.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/result.h"

struct OpusDecoder;

namespace varnell_discord::voice::receive {

inline constexpr int kReceiveRate = 16'000;
inline constexpr std::size_t kTickSamples = 320;  // 20 ms at the receive rate
// The longest Opus packet, 120 ms.
inline constexpr std::size_t kMaxPacketSamples = 1'920;

class SpeakerDecoder {
 public:
  static varnell_core::Result<SpeakerDecoder> create();

  // Appends the packet's samples to `out`; fails on a packet Opus refuses.
  varnell_core::Status<> decode(std::span<const std::uint8_t> opus, std::vector<std::int16_t>& out);
  // Appends one tick of concealment for a lost packet.
  void conceal(std::vector<std::int16_t>& out);

 private:
  struct Close {
    void operator()(OpusDecoder* decoder) const;
  };
  explicit SpeakerDecoder(OpusDecoder* decoder) : decoder_(decoder) {}

  std::unique_ptr<OpusDecoder, Close> decoder_;
};

}  // namespace varnell_discord::voice::receive
