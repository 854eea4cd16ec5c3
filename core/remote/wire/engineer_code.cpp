/*
 * Packs a share secret and an endpoint ticket into text that can be pasted, and takes such text
 * apart again. The version byte and the secret have fixed places at the front, so the ticket is
 * simply whatever follows. The secret also travels alone: secret_text writes it,
 * decode_share_secret reads it, and secret_matches settles whether it is the right one.
 */
#include "remote/wire/engineer_code.h"

#include <sodium.h>

#include <algorithm>

#include "codec/base32.h"
#include "util/unicode.h"
#include "util/words.h"

namespace varnell_core::remote::wire {

std::string make_engineer_code(const ShareSecret& secret, const EndpointAddress& address) {
  const std::vector<std::uint8_t> ticket = write_endpoint_ticket(address);
  // A ticket with one IPv4 entry on port 8080 is 42 bytes, so 59 here and 101 characters of code.
  std::vector<std::uint8_t> bytes(1 + secret.size() + ticket.size());
  bytes[0] = kEngineerCodeVersion;
  std::copy(secret.begin(), secret.end(), bytes.begin() + 1);
  std::copy(ticket.begin(), ticket.end(),
            bytes.begin() + 1 + static_cast<std::ptrdiff_t>(secret.size()));
  return std::string(kEngineerCodePrefix) + codec::encode_base32_text(bytes);
}

Result<EngineerCode> parse_engineer_code(std::string_view text) {
  // Past this many kept characters the base32 reader refuses the rest anyway; stopping there
  // keeps a pasted megabyte from being copied.
  constexpr std::size_t kMaxKept = kEngineerCodePrefix.size() + codec::kMaxBase32Text + 1;
  std::string kept;
  for (std::size_t at = 0; at < text.size() && kept.size() < kMaxKept;) {
    if (const std::size_t space = util::white_space_length(text, at)) {
      at += space;
      continue;
    }
    kept += util::ascii_lower(text[at++]);
  }
  if (!kept.starts_with(kEngineerCodePrefix)) return fail("this is not a Varnell engineer code");
  auto bytes = codec::decode_base32_text(std::string_view(kept).substr(kEngineerCodePrefix.size()));
  if (!bytes) return fail("invalid code");
  // 17 is the version byte and the 16-byte secret. The length is tested first, so the fixed
  // offsets used here and below exist.
  if (bytes->size() <= 17 || (*bytes)[0] != kEngineerCodeVersion) return fail("invalid code");
  EngineerCode code;
  std::copy(bytes->begin() + 1, bytes->begin() + 17, code.secret.begin());
  VARNELL_ASSIGN_OR_RETURN(code.address, read_endpoint_ticket(std::span(*bytes).subspan(17)));
  return code;
}

std::string secret_text(std::span<const std::uint8_t> secret) {
  return codec::encode_base32_text(secret);
}

Result<std::vector<std::uint8_t>> decode_share_secret(std::string_view text) {
  return codec::decode_base32_text(text);
}

bool secret_matches(std::span<const std::uint8_t> given, const ShareSecret& secret) {
  // sodium_memcmp reads secret.size() bytes from both sides, so a shorter `given` must be turned
  // away before it.
  return given.size() == secret.size() &&
         sodium_memcmp(given.data(), secret.data(), secret.size()) == 0;
}

}  // namespace varnell_core::remote::wire
