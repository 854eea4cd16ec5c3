#pragma once

// The key material of the GT7 telemetry cipher. Fixed by the game's protocol; everything
// that enciphers or deciphers GT7 packets takes it from here.

#include <array>
#include <cstdint>

#include "gt7/protocol/raw/packet_type.h"

namespace varnell_core::gt7::protocol::decrypt {

inline constexpr std::size_t kKeySize = 32;
using CipherKey = std::array<std::uint8_t, kKeySize>;

// The 32-byte Salsa20 key, built once from the protocol's key text.
const CipherKey& cipher_key();

// XOR-ed into the nonce seed to form nonce bytes 0-3, by `PacketType` index. B and C share
// one value.
inline constexpr std::array<std::uint32_t, raw::kPacketTypeCount> kNonceConstants = {
    0xDEADBEAF,  // A
    0xDEADBEEF,  // B
    0x55FABB4F,  // ~
    0xDEADBEEF,  // C
};

constexpr std::uint32_t nonce_constant(raw::PacketType type) {
  return kNonceConstants[raw::packet_type_index(type)];
}

}  // namespace varnell_core::gt7::protocol::decrypt
