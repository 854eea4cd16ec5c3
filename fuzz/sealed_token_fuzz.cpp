// Any text as a stored bot token, opened under a fixed key: none or a token, never a crash;
// a token that opens seals and opens again to itself.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/discord/secret/token_seal.h"

namespace secret = varnell_app::discord::secret;

namespace {

void require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const secret::SecretKey kKey = [] {
    secret::SecretKey key{};
    key.fill(0x5a);
    return key;
  }();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto token = secret::unseal_with(kKey, text);
  if (!secret::is_sealed(text)) require(!token.has_value());
  if (!token) return 0;
  require(secret::unseal_with(kKey, secret::seal_with(kKey, *token)) == token);
  return 0;
}
