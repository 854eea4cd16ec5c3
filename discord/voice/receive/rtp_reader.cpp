/*
 * Turns a received datagram into its RTP fields and bare Opus payload. RTCP is refused first, then
 * the packet is opened, the extension and padding are cut away, and the size is checked before the
 * payload is copied out. Each step relies on the one before it, and the first failure ends the
 * reading.
 */
#include "discord/voice/receive/rtp_reader.h"

#include <string>

namespace varnell_discord::voice::receive {
namespace {

std::uint16_t be16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] << 8 | at[1]);
}

std::uint32_t be32(const std::uint8_t* at) {
  // Widened before the shift, so a high top byte does not run into the sign bit of an int.
  return static_cast<std::uint32_t>(at[0]) << 24 | static_cast<std::uint32_t>(at[1]) << 16 |
         static_cast<std::uint32_t>(at[2]) << 8 | at[3];
}

}  // namespace

bool is_rtcp(std::span<const std::uint8_t> datagram) {
  return datagram.size() >= 2 && datagram[1] >= 192 && datagram[1] <= 223;
}

// The result is a view into `opened.packet` and is valid only as long as that lives.
varnell_core::Result<std::span<const std::uint8_t>> strip_extension(
    const crypto::OpenedRtp& opened) {
  const std::vector<std::uint8_t>& packet = opened.packet;
  // open_rtp has checked the clear header; the spans below stay inside it.
  std::span<const std::uint8_t> body(packet.data() + opened.clear_header_size,
                                     packet.size() - opened.clear_header_size);
  if ((packet[0] & 0x10) != 0) {
    // The preamble (profile, length in 32-bit words) ends the clear header.
    const std::size_t length = std::size_t{be16(packet.data() + opened.clear_header_size - 2)} * 4;
    // A length field of 2 means 8 bytes to skip.
    if (length > body.size()) return varnell_core::fail(std::string(kBadExtension));
    body = body.subspan(length);
  }
  if ((packet[0] & 0x20) != 0) {
    // The last byte counts the padding including itself, so 0 is impossible. With a body of 100
    // bytes and a last byte of 4, 96 remain; padding may also fill the body and leave it empty.
    if (body.empty() || body.back() == 0 || body.back() > body.size())
      return varnell_core::fail(std::string(kBadPadding));
    body = body.first(body.size() - body.back());
  }
  return body;
}

varnell_core::Result<ReceivedPacket> read_voice_packet(crypto::VoiceMode mode,
                                                       const crypto::VoiceKey& key,
                                                       std::span<const std::uint8_t> datagram) {
  if (is_rtcp(datagram)) return varnell_core::fail(std::string(kRtcp));
  VARNELL_ASSIGN_OR_RETURN(const crypto::OpenedRtp opened, crypto::open_rtp(mode, key, datagram));
  VARNELL_ASSIGN_OR_RETURN(const std::span<const std::uint8_t> opus, strip_extension(opened));
  if (opus.size() > kMaxPayloadBytes) return varnell_core::fail(std::string(kPayloadTooLarge));
  const std::uint8_t* header = opened.packet.data();
  // The payload is copied because `opened` ends with this call.
  return ReceivedPacket{.ssrc = be32(header + 8),
                        .sequence = be16(header + 2),
                        .timestamp = be32(header + 4),
                        .opus = std::vector<std::uint8_t>(opus.begin(), opus.end())};
}

}  // namespace varnell_discord::voice::receive
