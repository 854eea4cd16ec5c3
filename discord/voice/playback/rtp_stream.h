#pragma once

// The RTP framing of the bot's voice: version 2, payload type 120 (Opus), the sequence number
// one up and the timestamp 960 samples up for every 20 ms packet, silence frames included.
// The header goes out as written here; sealing it is the voice connection's.

#include <array>
#include <cstdint>

namespace varnell_discord::voice::playback {

inline constexpr std::size_t kRtpHeaderBytes = 12;
inline constexpr std::uint8_t kRtpVersionByte = 0x80;
inline constexpr std::uint8_t kRtpOpusType = 0x78;
inline constexpr std::uint32_t kTimestampStep = 960;
// Opus's frame of silence, five of which end every stretch of speech.
inline constexpr std::array<std::uint8_t, 3> kSilenceFrame{0xF8, 0xFF, 0xFE};
inline constexpr int kSilenceFramesAfterSpeech = 5;

using RtpHeader = std::array<std::uint8_t, kRtpHeaderBytes>;

// Owned by the call's send clock.
class RtpStream {
 public:
  RtpStream(std::uint32_t ssrc, std::uint16_t first_sequence, std::uint32_t first_timestamp)
      : ssrc_(ssrc), sequence_(first_sequence), timestamp_(first_timestamp) {}

  // The header of the next packet; the counters then move on (and wrap).
  RtpHeader next();

 private:
  std::uint32_t ssrc_;
  std::uint16_t sequence_;
  std::uint32_t timestamp_;
};

}  // namespace varnell_discord::voice::playback
