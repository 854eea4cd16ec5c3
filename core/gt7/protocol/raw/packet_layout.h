#pragma once

// Decoding deciphered GT7 datagrams into `Gt7Packet` and writing them back (demo source).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"
#include "gt7/protocol/raw/gt7_packet.h"
#include "gt7/protocol/raw/packet_type.h"

namespace varnell_core::gt7::protocol::raw {

// The uint32 at offset 0 of every deciphered packet (bytes "0S7G").
inline constexpr std::uint32_t kGt7Magic = 0x47375330;
// Offset of the uint32 nonce seed, sent in clear and not part of the record.
inline constexpr std::size_t kNonceSeedOffset = 64;

// A field ran past the end of the bytes: the end offset it needed and the length given.
struct DecodeError {
  std::size_t needed = 0;
  std::size_t got = 0;
};

std::string decode_error_text(const DecodeError& error);

using DecodeResult = Result<Gt7Packet, DecodeError>;

// Each decoder reads field by field in offset order and fails at the first field past the
// end. Bytes after the layout's fields are ignored; the magic is not checked here.
DecodeResult decode_packet_base(std::span<const std::uint8_t> bytes);   // needs 296
DecodeResult decode_packet_a(std::span<const std::uint8_t> bytes);      // needs 296
DecodeResult decode_packet_b(std::span<const std::uint8_t> bytes);      // needs 316
DecodeResult decode_packet_tilde(std::span<const std::uint8_t> bytes);  // needs 340
DecodeResult decode_packet_c(std::span<const std::uint8_t> bytes);      // needs 368

// The per-layout operations; stateless, one per layout.
struct PacketLayout {
  PacketType type;
  DecodeResult (*decoder)(std::span<const std::uint8_t>);

  std::uint8_t index() const { return static_cast<std::uint8_t>(packet_type_index(type)); }
  // True when `length` is at least the layout's datagram size.
  bool fits(std::size_t length) const { return length >= packet_size(type); }
  DecodeResult decode(std::span<const std::uint8_t> bytes) const { return decoder(bytes); }
  std::uint8_t cap() const { return packet_cap(type); }
};

// The table of layouts, indexed by `PacketType` index.
const PacketLayout& packet_layout(PacketType type);

// The record `type`'s decoder gives for bytes of at least the layout's size, written over
// `out` in place (a packet kept from datagram to datagram is not built aside and copied in);
// false, `out` untouched, for fewer bytes, which only the decoder's checked reading handles.
bool decode_whole_into(std::span<const std::uint8_t> bytes, PacketType type, Gt7Packet& out);

// The datagram of the record's layout in clear: magic, every field at its offset, zeros in
// the nonce seed, the unread bytes and any block the record lacks.
std::vector<std::uint8_t> encode_demo_packet(const Gt7Packet& packet);

}  // namespace varnell_core::gt7::protocol::raw
