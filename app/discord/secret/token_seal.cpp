/*
 * Turns a bot token into text fit for storing and back again. Sealing draws a fresh nonce,
 * encrypts and encodes; unsealing checks the prefix, decodes, parts nonce from box and
 * authenticates before giving a token out. The free functions work on a key already in hand, while
 * the class fetches it from its folder and wipes its own copy after use.
 */
#include "app/discord/secret/token_seal.h"

#include <sodium.h>

#include <cstdint>
#include <span>
#include <vector>

#include "codec/base64.h"

namespace varnell_app::discord::secret {

namespace {

constexpr std::size_t kNonceBytes = crypto_secretbox_NONCEBYTES;
constexpr std::size_t kTagBytes = crypto_secretbox_MACBYTES;
// A token is some 70 bytes; "discord.json" is read up to 1 MiB, so nothing longer opens.
constexpr std::size_t kMaxSealedBytes = 1u << 20;

// sodium_init answers 1 when the library was already set up, so just a negative result counts as
// failure; the static keeps the first answer for the whole process.
bool sodium_ready() {
  static const bool kReady = sodium_init() >= 0;
  return kReady;
}

}  // namespace

bool is_sealed(std::string_view stored) { return stored.starts_with(kSealedPrefix); }

std::string seal_with(const SecretKey& key, std::string_view token) {
  if (!sodium_ready()) return {};
  std::vector<std::uint8_t> sealed(kNonceBytes + kTagBytes + token.size());
  // A nonce must not repeat under one key, so it is drawn anew here; sealing the same token twice
  // gives different texts.
  randombytes_buf(sealed.data(), kNonceBytes);
  crypto_secretbox_easy(sealed.data() + kNonceBytes,
                        reinterpret_cast<const unsigned char*>(token.data()), token.size(),
                        sealed.data(), key.data());
  return std::string(kSealedPrefix) + varnell_core::codec::base64_encode(sealed);
}

std::optional<std::string> unseal_with(const SecretKey& key, std::string_view stored) {
  if (!is_sealed(stored) || !sodium_ready()) return std::nullopt;
  stored.remove_prefix(kSealedPrefix.size());
  if (stored.size() > kMaxSealedBytes) return std::nullopt;
  auto bytes = varnell_core::codec::base64_decode(stored);
  // With fewer than 24 + 16 = 40 bytes the subtractions below would wrap round; exactly 40 is a
  // sealed empty token.
  if (!bytes || bytes->size() < kNonceBytes + kTagBytes) return std::nullopt;
  const std::size_t box = bytes->size() - kNonceBytes;
  std::string token(box - kTagBytes, '\0');
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(token.data()),
                                 bytes->data() + kNonceBytes, box, bytes->data(), key.data()) != 0)
    return std::nullopt;
  return token;
}

varnell_core::Result<std::string> TokenSeal::seal(std::string_view token) const {
  if (token.empty()) return std::string();
  auto key = read_or_make_secret_key(folder_);
  if (!key) return varnell_core::fail("the bot token cannot be sealed: " + key.error());
  std::string sealed = seal_with(*key, token);
  sodium_memzero(key->data(), key->size());
  if (sealed.empty()) return varnell_core::fail("the bot token cannot be sealed");
  return sealed;
}

UnsealedToken TokenSeal::unseal(std::string_view stored) const {
  // Empty text lacks the prefix and comes back with both flags false, so it asks for no rewrite.
  if (!is_sealed(stored)) return {std::string(stored), !stored.empty(), false};
  auto key = read_secret_key(folder_);
  if (!key) return {{}, false, true};
  auto token = unseal_with(*key, stored);
  sodium_memzero(key->data(), key->size());
  if (!token) return {{}, false, true};
  return {std::move(*token), false, false};
}

}  // namespace varnell_app::discord::secret
