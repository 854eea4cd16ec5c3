/*
 * Recovers the clear bytes of a received datagram and finds its layout by trial: the length
 * selects candidate layouts, each gives a nonce from the seed and its constant, and the magic at
 * offset 0 confirms the match. The two-argument `decrypt_packet` works on a caller-owned
 * `DecryptedPacket`; the other overload wraps it. `encrypt_packet` applies the same cipher and
 * stores the seed where decryption reads it.
 */
#include "gt7/protocol/decrypt/packet_cipher.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "gt7/protocol/decrypt/cipher_constants.h"
#include "gt7/protocol/raw/byte_order.h"
#include "gt7/protocol/raw/packet_layout.h"

namespace varnell_core::gt7::protocol::decrypt {

namespace {

using raw::PacketType;

using Nonce = std::array<std::uint8_t, crypto_stream_salsa20_NONCEBYTES>;

// sodium_init picks the fastest Salsa20 implementation for this CPU; it is idempotent
// and thread-safe, the static makes it run once.
void ensure_sodium() {
  static const bool kReady = [] { return sodium_init() >= 0; }();
  (void)kReady;
}

// Seed 1 with layout A gives 1 ^ 0xDEADBEAF = 0xDEADBEAE, so the nonce bytes are AE BE AD DE 01 00
// 00 00.
Nonce make_nonce(std::uint32_t seed, PacketType type) {
  Nonce nonce{};
  raw::store_le<std::uint32_t>(nonce.data(), seed ^ nonce_constant(type));
  raw::store_le<std::uint32_t>(nonce.data() + 4, seed);
  return nonce;
}

// XOR with the keystream is its own inverse, so one call serves both directions. The keystream
// starts at byte 0 on each call, so a prefix can be deciphered alone.
void salsa20_xor(std::uint8_t* out, const std::uint8_t* in, std::size_t size, const Nonce& nonce) {
  crypto_stream_salsa20_xor(out, in, size, nonce.data(), cipher_key().data());
}

}  // namespace

std::string_view decrypt_failure_text(DecryptFailure failure) {
  return failure == DecryptFailure::TooShort ? "TooShort" : "NoLayout";
}

DecryptedPacket& DecryptedPacket::operator=(const DecryptedPacket& other) {
  // memcpy must not get overlapping ranges. Only `size_` bytes are copied, as the rest of
  // `inline_` is uninitialised.
  if (this == &other) return *this;
  std::memcpy(resize(other.size_), other.data(), other.size_);
  type = other.type;
  exact_size = other.exact_size;
  return *this;
}

// `data()` chooses the buffer by the same threshold, so the two tests must stay alike. Content is
// not carried over when the size crosses it.
std::uint8_t* DecryptedPacket::resize(std::size_t size) {
  size_ = size;
  if (size <= kInlineDatagramSize) return inline_;
  heap_.resize(size);
  return heap_.data();
}

LayoutCandidates decrypt_candidates(std::size_t length) {
  LayoutCandidates candidates;
  for (PacketType type : raw::kPacketTypes) {
    // An exact size rules out the smaller layouts: 316 bytes are tried as B only, although A would
    // fit.
    if (length == raw::packet_size(type)) {
      candidates.types[0] = type;
      candidates.count = 1;
      candidates.exact_size = true;
      return candidates;
    }
  }
  // 350 bytes match no exact size and give ~, B, A.
  for (auto it = raw::kPacketTypes.rbegin(); it != raw::kPacketTypes.rend(); ++it)
    if (raw::packet_layout(*it).fits(length)) candidates.types[candidates.count++] = *it;
  return candidates;
}

Status<DecryptFailure> decrypt_packet(std::span<const std::uint8_t> datagram,
                                      DecryptedPacket& out) {
  const std::size_t size = datagram.size();
  // Past this test the seed at bytes 64-67 is readable and layout A at least is a candidate.
  if (size < raw::packet_size(PacketType::A)) return fail(DecryptFailure::TooShort);
  ensure_sodium();
  const std::uint32_t seed = raw::load_le<std::uint32_t>(datagram.data() + raw::kNonceSeedOffset);
  const LayoutCandidates candidates = decrypt_candidates(size);
  std::optional<std::uint32_t> failed_constant;  // B and C share one: no second try
  for (PacketType type : candidates.list()) {
    if (failed_constant == nonce_constant(type)) continue;
    const Nonce nonce = make_nonce(seed, type);
    if (!candidates.exact_size) {
      // Only the magic decides; deciphering its four bytes first spares a full pass per
      // layout that does not match.
      std::uint8_t head[4];
      salsa20_xor(head, datagram.data(), sizeof head, nonce);
      if (raw::load_le<std::uint32_t>(head) != raw::kGt7Magic) {
        failed_constant = nonce_constant(type);
        continue;
      }
    }
    std::uint8_t* bytes = out.resize(size);
    salsa20_xor(bytes, datagram.data(), size, nonce);
    // For an exact size this is the only check of the magic. On a mismatch `out` has already been
    // overwritten.
    if (raw::load_le<std::uint32_t>(bytes) != raw::kGt7Magic) continue;
    out.type = type;
    out.exact_size = candidates.exact_size;
    return Unit{};
  }
  return fail(DecryptFailure::NoLayout);
}

Result<DecryptedPacket, DecryptFailure> decrypt_packet(std::span<const std::uint8_t> datagram) {
  DecryptedPacket out;
  auto status = decrypt_packet(datagram, out);
  if (!status) return fail(status.error());
  return out;
}

std::vector<std::uint8_t> encrypt_packet(std::span<const std::uint8_t> bytes, PacketType type,
                                         std::uint32_t seed) {
  ensure_sodium();
  std::vector<std::uint8_t> out(bytes.size());
  if (out.empty()) return out;
  salsa20_xor(out.data(), bytes.data(), bytes.size(), make_nonce(seed, type));
  // The cipher pass also covered these four bytes, so the seed goes in afterwards; stored earlier,
  // it would be enciphered and the nonce could not be rebuilt.
  if (out.size() >= raw::kNonceSeedOffset + 4)
    raw::store_le<std::uint32_t>(out.data() + raw::kNonceSeedOffset, seed);
  return out;
}

}  // namespace varnell_core::gt7::protocol::decrypt
