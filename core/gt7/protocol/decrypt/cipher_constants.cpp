#include "gt7/protocol/decrypt/cipher_constants.h"

#include <string_view>

namespace varnell_core::gt7::protocol::decrypt {

namespace {

// The key is the first 32 bytes of this text.
constexpr std::string_view kKeyText = "Simulator Interface Packet GT7 ver 0.0";
static_assert(kKeyText.size() >= kKeySize);

CipherKey build_key() {
  CipherKey key{};
  for (std::size_t i = 0; i < kKeySize; ++i) key[i] = static_cast<std::uint8_t>(kKeyText[i]);
  return key;
}

}  // namespace

const CipherKey& cipher_key() {
  static const CipherKey kKey = build_key();
  return kKey;
}

}  // namespace varnell_core::gt7::protocol::decrypt
