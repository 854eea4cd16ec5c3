#pragma once

// The driver endpoint's address inside an engineer code, in the ticket form both ends of
// this program read and write byte for byte (the networking library's own form may differ;
// this one stays the same between versions):
//
//   u8 form (0) | 32-byte Ed25519 endpoint id (a valid point) | varint count | entries
//   entry: 0 relay: varint length, URL text | 1 IP: family 0 + 4 bytes or family 1 +
//          16 bytes, then the port as a varint | 2 custom: varint transport, varint
//          length, the transport's bytes
//
// A varint is unsigned LEB128 (seven bits a byte, least significant first). Entries are
// written relays first, then IPv4, IPv6, then custom ones, each kind by value; read in any
// order.

#include <array>
#include <compare>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/result.h"

namespace varnell_core::remote::wire {

using EndpointId = std::array<std::uint8_t, 32>;

struct IpEntry {
  std::uint8_t family = 0;               // 0 IPv4 (the first 4 bytes), 1 IPv6
  std::array<std::uint8_t, 16> bytes{};  // in address order; past an IPv4's 4 bytes zero
  std::uint16_t port = 0;
  friend auto operator<=>(const IpEntry&, const IpEntry&) = default;
};

struct CustomEntry {
  std::uint64_t transport = 0;
  std::vector<std::uint8_t> bytes;
  friend auto operator<=>(const CustomEntry&, const CustomEntry&) = default;
};

// The endpoint's identity and the hints to reach it. Each list is a set: kept sorted and
// without repeats by the reader and the writer.
struct EndpointAddress {
  EndpointId id{};
  std::vector<std::string> relays;  // relay server URLs (is_relay_url)
  std::vector<IpEntry> ips;
  std::vector<CustomEntry> custom;
  friend bool operator==(const EndpointAddress&, const EndpointAddress&) = default;
};

// Sorts each list and drops repeats: the order the ticket is written in.
void sort_entries(EndpointAddress& address);

// The ticket's bytes, entries in ascending order. Cannot fail.
std::vector<std::uint8_t> write_endpoint_ticket(const EndpointAddress& address);

// The address a ticket holds, or "invalid code": another form, an id that is no Ed25519
// point, a count or length past the bytes left, a varint past 64 bits, an unknown entry kind
// or family, a port past 65535, a relay that is no relay URL, or bytes after the last entry.
Result<EndpointAddress> read_endpoint_ticket(std::span<const std::uint8_t> bytes);

}  // namespace varnell_core::remote::wire
