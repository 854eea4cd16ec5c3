#pragma once

// Sealed voice packets in the two "rtpsize" modes of the voice connection. A sealed packet is
// the RTP header ‖ cipher text ‖ 16-byte tag ‖ the 32-bit big-endian packet counter. The
// header (12 bytes, the CSRC list, and the 4-byte extension preamble when the X bit is set)
// is sent in the clear and authenticated as additional data; the extension's body, when
// present, is sealed with the payload. The nonce is the counter, big-endian, followed by
// zeros up to 12 bytes (AES-256-GCM) or 24 bytes (XChaCha20-Poly1305).
//
// Pure functions over spans, safe from any thread; a packet from the network is outside
// input: its sizes are checked before anything is read, and no error text holds its bytes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "discord/voice/crypto/aead.h"

namespace varnell_discord::voice::crypto {

enum class VoiceMode : std::uint8_t {
  Aes256Gcm,         // "aead_aes256_gcm_rtpsize"
  XChaCha20Poly1305  // "aead_xchacha20_poly1305_rtpsize"
};

inline constexpr std::string_view kAesModeName = "aead_aes256_gcm_rtpsize";
inline constexpr std::string_view kXChaChaModeName = "aead_xchacha20_poly1305_rtpsize";

std::string_view mode_name(VoiceMode mode);
std::optional<VoiceMode> mode_of_name(std::string_view name);

inline constexpr std::size_t kRtpFixedHeaderBytes = 12;
inline constexpr std::size_t kCounterBytes = 4;
// The counter that may no longer be used: a sender must have a new key before its counter
// would wrap and repeat a nonce, so the last value is refused on both sides.
inline constexpr std::uint32_t kSpentCounter = 0xFFFFFFFFu;

inline constexpr std::string_view kNotRtp = "voice packet is not an RTP packet";
inline constexpr std::string_view kTooShort = "voice packet is too short";
inline constexpr std::string_view kCounterSpent = "voice packet counter is spent";
inline constexpr std::string_view kNotAuthentic = "voice packet failed authentication";
inline constexpr std::string_view kSealFailed = "voice packet could not be sealed";

// The bytes of `packet` sent in the clear: the fixed header, the CSRC list and the extension
// preamble when the X bit is set; nullopt when the packet is not RTP version 2 or is shorter
// than that.
std::optional<std::size_t> rtp_clear_header_size(std::span<const std::uint8_t> packet);

// Seals a plain RTP packet (header, extension body if any, payload) under `counter`.
varnell_core::Result<std::vector<std::uint8_t>> seal_rtp(VoiceMode mode, const VoiceKey& key,
                                                         std::span<const std::uint8_t> packet,
                                                         std::uint32_t counter);

struct OpenedRtp {
  std::vector<std::uint8_t> packet;   // the plain RTP packet: clear header ‖ opened payload
  std::size_t clear_header_size = 0;  // where the opened bytes begin in `packet`
  std::uint32_t counter = 0;
};

// Opens a sealed packet: kNotRtp, kTooShort, kCounterSpent or kNotAuthentic when refused.
varnell_core::Result<OpenedRtp> open_rtp(VoiceMode mode, const VoiceKey& key,
                                         std::span<const std::uint8_t> sealed);

}  // namespace varnell_discord::voice::crypto
