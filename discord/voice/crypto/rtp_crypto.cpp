/*
 * Turns plain RTP packets into sealed voice packets and back. Both directions first measure the
 * clear header from the packet's first byte, then pass that header as additional data and the rest
 * as text to the cipher the mode selects. The counter travels at the packet's end, and the
 * receiver rebuilds the nonce from it. No counters are remembered here: the caller must give each
 * packet under one key a counter of its own, since a repeated nonce breaks either cipher.
 */
#include "discord/voice/crypto/rtp_crypto.h"

#include <algorithm>

namespace varnell_discord::voice::crypto {

using varnell_core::fail;

namespace {

constexpr std::uint8_t kRtpVersion2 = 0x80;
constexpr std::uint8_t kVersionMask = 0xC0;
constexpr std::uint8_t kExtensionBit = 0x10;
constexpr std::uint8_t kCsrcCountMask = 0x0F;
constexpr std::size_t kExtensionPreambleBytes = 4;

// Writes the counter big-endian into the first four bytes and leaves the rest zero: 0x01020304
// with N = 12 gives 01 02 03 04 and eight zeros. With N = 4 it yields just the counter bytes that
// end a sealed packet. N must be at least 4.
template <std::size_t N>
std::array<std::uint8_t, N> nonce_of(std::uint32_t counter) {
  std::array<std::uint8_t, N> nonce{};
  nonce[0] = static_cast<std::uint8_t>(counter >> 24);
  nonce[1] = static_cast<std::uint8_t>(counter >> 16);
  nonce[2] = static_cast<std::uint8_t>(counter >> 8);
  nonce[3] = static_cast<std::uint8_t>(counter);
  return nonce;
}

std::optional<std::vector<std::uint8_t>> seal_with(VoiceMode mode, const VoiceKey& key,
                                                   std::uint32_t counter,
                                                   std::span<const std::uint8_t> aad,
                                                   std::span<const std::uint8_t> plain) {
  if (mode == VoiceMode::Aes256Gcm)
    return aes256_gcm_seal(key, nonce_of<kAesNonceBytes>(counter), aad, plain);
  return xchacha20_poly1305_seal(key, nonce_of<kXChaChaNonceBytes>(counter), aad, plain);
}

std::optional<std::vector<std::uint8_t>> open_with(VoiceMode mode, const VoiceKey& key,
                                                   std::uint32_t counter,
                                                   std::span<const std::uint8_t> aad,
                                                   std::span<const std::uint8_t> sealed) {
  if (mode == VoiceMode::Aes256Gcm)
    return aes256_gcm_open(key, nonce_of<kAesNonceBytes>(counter), aad, sealed);
  return xchacha20_poly1305_open(key, nonce_of<kXChaChaNonceBytes>(counter), aad, sealed);
}

}  // namespace

std::string_view mode_name(VoiceMode mode) {
  return mode == VoiceMode::Aes256Gcm ? kAesModeName : kXChaChaModeName;
}

std::optional<VoiceMode> mode_of_name(std::string_view name) {
  if (name == kAesModeName) return VoiceMode::Aes256Gcm;
  if (name == kXChaChaModeName) return VoiceMode::XChaCha20Poly1305;
  return std::nullopt;
}

// Only the first byte is read before the length is checked. 0x92, for example, means version 2, X
// bit set and two CSRC entries: 12 + 2 * 4 + 4 = 24 clear bytes, so a packet of 20 bytes gives
// nullopt.
std::optional<std::size_t> rtp_clear_header_size(std::span<const std::uint8_t> packet) {
  if (packet.empty() || (packet[0] & kVersionMask) != kRtpVersion2) return std::nullopt;
  std::size_t size =
      kRtpFixedHeaderBytes + 4 * static_cast<std::size_t>(packet[0] & kCsrcCountMask);
  if (packet[0] & kExtensionBit) size += kExtensionPreambleBytes;
  if (packet.size() < size) return std::nullopt;
  return size;
}

varnell_core::Result<std::vector<std::uint8_t>> seal_rtp(VoiceMode mode, const VoiceKey& key,
                                                         std::span<const std::uint8_t> packet,
                                                         std::uint32_t counter) {
  // rtp_clear_header_size gives nullopt for a wrong version and for a short packet alike; testing
  // the version first lets the two be reported as different errors.
  if (packet.empty() || (packet[0] & kVersionMask) != kRtpVersion2)
    return fail(std::string(kNotRtp));
  const auto clear = rtp_clear_header_size(packet);
  if (!clear) return fail(std::string(kTooShort));
  // Checked before sealing, so that nothing is ever encrypted under the last counter value.
  if (counter == kSpentCounter) return fail(std::string(kCounterSpent));
  const auto sealed = seal_with(mode, key, counter, packet.first(*clear), packet.subspan(*clear));
  if (!sealed) return fail(std::string(kSealFailed));
  std::vector<std::uint8_t> out;
  // A 12-byte header with 100 bytes of payload becomes 12 + (100 + 16) + 4 = 132 bytes.
  out.reserve(*clear + sealed->size() + kCounterBytes);
  out.insert(out.end(), packet.begin(), packet.begin() + static_cast<std::ptrdiff_t>(*clear));
  out.insert(out.end(), sealed->begin(), sealed->end());
  const auto counter_bytes = nonce_of<kCounterBytes>(counter);
  out.insert(out.end(), counter_bytes.begin(), counter_bytes.end());
  return out;
}

varnell_core::Result<OpenedRtp> open_rtp(VoiceMode mode, const VoiceKey& key,
                                         std::span<const std::uint8_t> sealed) {
  if (sealed.empty() || (sealed[0] & kVersionMask) != kRtpVersion2)
    return fail(std::string(kNotRtp));
  const auto clear = rtp_clear_header_size(sealed);
  // The smallest packet accepted has a 12-byte header and no payload: 12 + 16 + 4 = 32 bytes. This
  // check also keeps the subtraction for `body` below from wrapping.
  if (!clear || sealed.size() < *clear + kTagBytes + kCounterBytes)
    return fail(std::string(kTooShort));
  const auto tail = sealed.last(kCounterBytes);
  // The counter is not part of the additional data, yet changing it in transit still fails
  // authentication, because it changes the nonce.
  const std::uint32_t counter = (std::uint32_t{tail[0]} << 24) | (std::uint32_t{tail[1]} << 16) |
                                (std::uint32_t{tail[2]} << 8) | std::uint32_t{tail[3]};
  if (counter == kSpentCounter) return fail(std::string(kCounterSpent));
  // Cipher text and tag without the trailing counter: of 132 bytes with a 12-byte header, 116
  // remain, which open to 100.
  const auto body = sealed.subspan(*clear, sealed.size() - *clear - kCounterBytes);
  const auto plain = open_with(mode, key, counter, sealed.first(*clear), body);
  if (!plain) return fail(std::string(kNotAuthentic));
  OpenedRtp out;
  out.packet.reserve(*clear + plain->size());
  out.packet.insert(out.packet.end(), sealed.begin(),
                    sealed.begin() + static_cast<std::ptrdiff_t>(*clear));
  out.packet.insert(out.packet.end(), plain->begin(), plain->end());
  out.clear_header_size = *clear;
  out.counter = counter;
  return out;
}

}  // namespace varnell_discord::voice::crypto
