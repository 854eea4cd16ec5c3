#pragma once

// One datagram from the voice server as the receive side reads it: RTCP is told apart and
// skipped, an RTP packet is opened with the session's key, and what the opened bytes begin
// with (the header extension's body) and end with (padding) is cut off, leaving the Opus
// payload. Pure; the datagram is outside input and no error text holds its bytes.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "discord/voice/crypto/rtp_crypto.h"

namespace varnell_discord::voice::receive {

inline constexpr std::string_view kRtcp = "voice packet is RTCP";
inline constexpr std::string_view kBadExtension = "voice packet extension does not fit";
inline constexpr std::string_view kBadPadding = "voice packet padding does not fit";
inline constexpr std::string_view kPayloadTooLarge = "voice packet payload is too large";

// Larger than any Opus packet of a 20 ms frame a voice server sends; a longer payload is
// refused before it is kept.
inline constexpr std::size_t kMaxPayloadBytes = 1500;

struct ReceivedPacket {
  std::uint32_t ssrc = 0;
  std::uint16_t sequence = 0;
  std::uint32_t timestamp = 0;
  std::vector<std::uint8_t> opus;  // may be empty
};

// Control packets share the port (their second byte is 192 to 223, which no RTP payload
// type of the voice connection uses).
bool is_rtcp(std::span<const std::uint8_t> datagram);

// kRtcp, one of open_rtp's refusals, kBadExtension, kBadPadding or kPayloadTooLarge.
varnell_core::Result<ReceivedPacket> read_voice_packet(crypto::VoiceMode mode,
                                                       const crypto::VoiceKey& key,
                                                       std::span<const std::uint8_t> datagram);

// The part of an opened packet after the clear header, once the extension's body (when the X
// bit is set) and the padding (when the P bit is set) are cut off.
varnell_core::Result<std::span<const std::uint8_t>> strip_extension(
    const crypto::OpenedRtp& opened);

}  // namespace varnell_discord::voice::receive
