/*
 * Writes the fixed 12-byte RTP header for each outgoing packet and advances the counters, with
 * multi-byte fields in network byte order.
 */
#include "discord/voice/playback/rtp_stream.h"

namespace varnell_discord::voice::playback {
namespace {

void put_be16(std::uint8_t* to, std::uint16_t value) {
  to[0] = static_cast<std::uint8_t>(value >> 8);
  to[1] = static_cast<std::uint8_t>(value);
}

void put_be32(std::uint8_t* to, std::uint32_t value) {
  // The shifts run 24, 16, 8, 0, so the highest byte goes first.
  for (int at = 0; at < 4; ++at) to[at] = static_cast<std::uint8_t>(value >> (24 - 8 * at));
}

}  // namespace

RtpHeader RtpStream::next() {
  RtpHeader header{};
  header[0] = kRtpVersionByte;
  header[1] = kRtpOpusType;
  put_be16(header.data() + 2, sequence_);
  put_be32(header.data() + 4, timestamp_);
  put_be32(header.data() + 8, ssrc_);
  // Unsigned, so 65,535 is followed by 0.
  ++sequence_;
  timestamp_ += kTimestampStep;
  return header;
}

}  // namespace varnell_discord::voice::playback
