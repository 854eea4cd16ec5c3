#pragma once

// Deciphering and identifying received GT7 datagrams, and enciphering written ones.
// Salsa20/20 with the protocol key; the nonce comes from the seed at offset 64:
// bytes 0-3 = seed XOR the layout's constant, bytes 4-7 = seed (little-endian).
//
// Pure functions; safe from any thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "gt7/protocol/raw/packet_type.h"

namespace varnell_core::gt7::protocol::decrypt {

enum class DecryptFailure : std::uint8_t {
  TooShort,  // fewer than 296 bytes
  NoLayout,  // no layout's nonce constant produced the magic
};

// "TooShort" or "NoLayout".
std::string_view decrypt_failure_text(DecryptFailure failure);

// Datagrams up to this size (the link's receive buffer) are deciphered without allocating.
inline constexpr std::size_t kInlineDatagramSize = 2048;

// A deciphered datagram: all the received bytes (same length), its layout and whether its
// size was exactly that layout's size. Reusable: deciphering into it replaces the content.
class DecryptedPacket {
 public:
  DecryptedPacket() = default;
  DecryptedPacket(const DecryptedPacket& other) { *this = other; }
  DecryptedPacket& operator=(const DecryptedPacket& other);

  std::span<const std::uint8_t> bytes() const { return {data(), size_}; }

  raw::PacketType type = raw::PacketType::A;
  bool exact_size = false;

 private:
  friend Status<DecryptFailure> decrypt_packet(std::span<const std::uint8_t>, DecryptedPacket&);
  const std::uint8_t* data() const { return size_ <= kInlineDatagramSize ? inline_ : heap_.data(); }
  std::uint8_t* resize(std::size_t size);

  std::uint8_t inline_[kInlineDatagramSize];  // only the first size_ bytes are meaningful
  std::vector<std::uint8_t> heap_;            // datagrams above kInlineDatagramSize
  std::size_t size_ = 0;
};

// The layouts tried for a datagram of `length` bytes, in order: the one layout of an exact
// size; otherwise every layout that fits, largest first; none below 296 bytes.
struct LayoutCandidates {
  std::array<raw::PacketType, raw::kPacketTypeCount> types{};
  std::size_t count = 0;
  bool exact_size = false;

  std::span<const raw::PacketType> list() const { return {types.data(), count}; }
};
LayoutCandidates decrypt_candidates(std::size_t length);

// Deciphers `datagram` into `out` (never modifying the input). On failure `out` holds
// nothing meaningful.
Status<DecryptFailure> decrypt_packet(std::span<const std::uint8_t> datagram, DecryptedPacket& out);
Result<DecryptedPacket, DecryptFailure> decrypt_packet(std::span<const std::uint8_t> datagram);

// An enciphered copy of `bytes` for `type`, with `seed` stored in clear at offset 64
// (bytes shorter than 68 get no seed and will not decipher).
std::vector<std::uint8_t> encrypt_packet(std::span<const std::uint8_t> bytes, raw::PacketType type,
                                         std::uint32_t seed);

}  // namespace varnell_core::gt7::protocol::decrypt
