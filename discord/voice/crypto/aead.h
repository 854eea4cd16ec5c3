#pragma once

// The two authenticated ciphers of the voice connection with the nonce given whole: the
// primitives under seal_rtp and open_rtp, apart so that published test vectors (which use
// arbitrary nonces) reach them. Thread-safe; no state is kept between calls.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace varnell_discord::voice::crypto {

inline constexpr std::size_t kKeyBytes = 32;
inline constexpr std::size_t kTagBytes = 16;
inline constexpr std::size_t kAesNonceBytes = 12;
inline constexpr std::size_t kXChaChaNonceBytes = 24;

using VoiceKey = std::array<std::uint8_t, kKeyBytes>;

// ciphertext ‖ 16-byte tag of `plain`, or nullopt when the library refuses (never for sizes
// below 2^31 bytes).
std::optional<std::vector<std::uint8_t>> aes256_gcm_seal(
    const VoiceKey& key, std::span<const std::uint8_t, kAesNonceBytes> nonce,
    std::span<const std::uint8_t> aad, std::span<const std::uint8_t> plain);
// The plain text of ciphertext ‖ tag, or nullopt when the tag does not match or the input is
// shorter than a tag.
std::optional<std::vector<std::uint8_t>> aes256_gcm_open(
    const VoiceKey& key, std::span<const std::uint8_t, kAesNonceBytes> nonce,
    std::span<const std::uint8_t> aad, std::span<const std::uint8_t> sealed);

std::optional<std::vector<std::uint8_t>> xchacha20_poly1305_seal(
    const VoiceKey& key, std::span<const std::uint8_t, kXChaChaNonceBytes> nonce,
    std::span<const std::uint8_t> aad, std::span<const std::uint8_t> plain);
std::optional<std::vector<std::uint8_t>> xchacha20_poly1305_open(
    const VoiceKey& key, std::span<const std::uint8_t, kXChaChaNonceBytes> nonce,
    std::span<const std::uint8_t> aad, std::span<const std::uint8_t> sealed);

}  // namespace varnell_discord::voice::crypto
