/*
 * Seals and opens bytes with XChaCha20-Poly1305 in libsodium's combined form, where the tag
 * directly follows the cipher text. Each call first makes sure the library has started, then hands
 * over the whole input at once, so there is no context to set up or reuse.
 */
#include <sodium.h>

#include "discord/voice/crypto/aead.h"

namespace varnell_discord::voice::crypto {

namespace {

// libsodium picks its implementations once; a failed start leaves every call refused.
bool sodium_ready() {
  // sodium_init returns 1 when the library was already started, which is as good as 0; only -1 is
  // a failure.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> xchacha20_poly1305_seal(
    const VoiceKey& key, std::span<const std::uint8_t, kXChaChaNonceBytes> nonce,
    std::span<const std::uint8_t> aad, std::span<const std::uint8_t> plain) {
  // The library gets the key and nonce as bare pointers and the tag's room is counted with
  // kTagBytes, so a differing size must stop the build.
  static_assert(crypto_aead_xchacha20poly1305_ietf_ABYTES == kTagBytes);
  static_assert(crypto_aead_xchacha20poly1305_ietf_NPUBBYTES == kXChaChaNonceBytes);
  static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == kKeyBytes);
  if (!sodium_ready() || plain.size() > crypto_aead_xchacha20poly1305_ietf_MESSAGEBYTES_MAX)
    return std::nullopt;
  std::vector<std::uint8_t> out(plain.size() + kTagBytes);
  unsigned long long written = 0;
  if (crypto_aead_xchacha20poly1305_ietf_encrypt(out.data(), &written, plain.data(), plain.size(),
                                                 aad.data(), aad.size(), nullptr, nonce.data(),
                                                 key.data()) != 0)
    return std::nullopt;
  out.resize(static_cast<std::size_t>(written));
  return out;
}

std::optional<std::vector<std::uint8_t>> xchacha20_poly1305_open(
    const VoiceKey& key, std::span<const std::uint8_t, kXChaChaNonceBytes> nonce,
    std::span<const std::uint8_t> aad, std::span<const std::uint8_t> sealed) {
  if (!sodium_ready() || sealed.size() < kTagBytes) return std::nullopt;
  std::vector<std::uint8_t> out(sealed.size() - kTagBytes);
  unsigned long long written = 0;
  // The tag is checked here, and a mismatch gives a nonzero result. The unused secret-nonce
  // argument (nullptr) stands before the input, while in the encrypt call it follows the
  // additional data.
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(out.data(), &written, nullptr, sealed.data(),
                                                 sealed.size(), aad.data(), aad.size(),
                                                 nonce.data(), key.data()) != 0)
    return std::nullopt;
  out.resize(static_cast<std::size_t>(written));
  return out;
}

}  // namespace varnell_discord::voice::crypto
