/*
 * Seals and opens bytes with AES-256-GCM through OpenSSL's EVP interface. Both directions take the
 * same path: check the sizes, set key and nonce on the calling thread's context, feed the
 * additional data, then the text, and finish with the tag. Only the fetched cipher and the
 * context's allocation are reused from packet to packet. A step that fails gives nullopt, and no
 * partial output leaves the function.
 */
#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <memory>

#include "discord/voice/crypto/aead.h"

namespace varnell_discord::voice::crypto {

namespace {

struct CipherFree {
  void operator()(EVP_CIPHER* cipher) const { EVP_CIPHER_free(cipher); }
};
struct ContextFree {
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

// Fetched once: an implicit fetch at every packet costs more than the sealing itself.
const EVP_CIPHER* aes_256_gcm() {
  // A failed fetch is kept too: the null stays for the life of the process, and seal and open then
  // return nullopt.
  static const std::unique_ptr<EVP_CIPHER, CipherFree> cipher(
      EVP_CIPHER_fetch(nullptr, "AES-256-GCM", nullptr));
  return cipher.get();
}

// One context per thread, set up anew for each packet, so that no call allocates one.
EVP_CIPHER_CTX* context() {
  thread_local const std::unique_ptr<EVP_CIPHER_CTX, ContextFree> ctx(EVP_CIPHER_CTX_new());
  return ctx.get();
}

// EVP takes lengths as int. The tag's 16 bytes are held back so that text plus tag fits as well:
// the largest size passed is 2147483647 - 16 = 2147483631.
bool fits_int(std::size_t size) { return size <= static_cast<std::size_t>(INT_MAX) - kTagBytes; }

}  // namespace

std::optional<std::vector<std::uint8_t>> aes256_gcm_seal(
    const VoiceKey& key, std::span<const std::uint8_t, kAesNonceBytes> nonce,
    std::span<const std::uint8_t> aad, std::span<const std::uint8_t> plain) {
  EVP_CIPHER_CTX* ctx = context();
  if (!ctx || !aes_256_gcm() || !fits_int(aad.size()) || !fits_int(plain.size()))
    return std::nullopt;
  if (EVP_EncryptInit_ex2(ctx, aes_256_gcm(), key.data(), nonce.data(), nullptr) != 1)
    return std::nullopt;
  std::vector<std::uint8_t> out(plain.size() + kTagBytes);
  int length = 0;
  // A null output pointer marks the input as additional data, which GCM must be given before the
  // text.
  if (!aad.empty() &&
      EVP_EncryptUpdate(ctx, nullptr, &length, aad.data(), static_cast<int>(aad.size())) != 1)
    return std::nullopt;
  int written = 0;
  if (!plain.empty()) {
    if (EVP_EncryptUpdate(ctx, out.data(), &length, plain.data(), static_cast<int>(plain.size())) !=
        1)
      return std::nullopt;
    written = length;
  }
  // GCM adds no text here, but this call completes the tag, so it has to come before the tag is
  // read.
  if (EVP_EncryptFinal_ex(ctx, out.data() + written, &length) != 1) return std::nullopt;
  if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagBytes),
                          out.data() + plain.size()) != 1)
    return std::nullopt;
  return out;
}

std::optional<std::vector<std::uint8_t>> aes256_gcm_open(
    const VoiceKey& key, std::span<const std::uint8_t, kAesNonceBytes> nonce,
    std::span<const std::uint8_t> aad, std::span<const std::uint8_t> sealed) {
  EVP_CIPHER_CTX* ctx = context();
  if (!ctx || !aes_256_gcm() || sealed.size() < kTagBytes || !fits_int(aad.size()) ||
      !fits_int(sealed.size()))
    return std::nullopt;
  // For example, 116 sealed bytes hold 100 of text, with the tag at bytes 100 to 115.
  const std::size_t plain_size = sealed.size() - kTagBytes;
  if (EVP_DecryptInit_ex2(ctx, aes_256_gcm(), key.data(), nonce.data(), nullptr) != 1)
    return std::nullopt;
  std::vector<std::uint8_t> out(plain_size);
  int length = 0;
  if (!aad.empty() &&
      EVP_DecryptUpdate(ctx, nullptr, &length, aad.data(), static_cast<int>(aad.size())) != 1)
    return std::nullopt;
  int written = 0;
  if (plain_size > 0) {
    // The text written here is not yet authenticated; it is returned only once the final call
    // below has accepted the tag.
    if (EVP_DecryptUpdate(ctx, out.data(), &length, sealed.data(), static_cast<int>(plain_size)) !=
        1)
      return std::nullopt;
    written = length;
  }
  // The tag is only read by OpenSSL; its interface takes it as a mutable pointer.
  std::array<std::uint8_t, kTagBytes> tag{};
  std::copy(sealed.end() - kTagBytes, sealed.end(), tag.begin());
  // The expected tag must be set before the final call, which compares it with the computed one
  // and fails on a mismatch.
  if (EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagBytes), tag.data()) != 1)
    return std::nullopt;
  if (EVP_DecryptFinal_ex(ctx, out.data() + written, &length) != 1) return std::nullopt;
  return out;
}

}  // namespace varnell_discord::voice::crypto
