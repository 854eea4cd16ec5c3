#pragma once

// The IPv4 UDP payloads inside captured link-layer frames (a capture file's records), read
// without a capture library: the caller passes the capture's link type as its number.

#include <cstdint>
#include <optional>
#include <span>

namespace varnell_core::gt7::capture {

// Link types by their standard numbers (the values capture files store).
constexpr int kLinkNull = 0;         // BSD loopback: 4-byte address family, host order
constexpr int kLinkEthernet = 1;     // Ethernet II, optionally one 802.1Q tag
constexpr int kLinkRaw = 12;         // raw IP (the number most systems use)
constexpr int kLinkRawOpenBsd = 14;  // raw IP (the number OpenBSD uses)
constexpr int kLinkLoop = 108;       // OpenBSD loopback: 4-byte address family, network order
constexpr int kLinkLinuxSll = 113;   // Linux cooked capture v1 (16-byte header)
constexpr int kLinkIpv4 = 228;       // raw IPv4
constexpr int kLinkLinuxSll2 = 276;  // Linux cooked capture v2 (20-byte header)

// The IPv4 packet inside one captured frame of link type `link`; none for anything else
// (other protocols, truncated frames, unknown link types). The span points into `frame`.
std::optional<std::span<const std::uint8_t>> ipv4_packet(int link,
                                                         std::span<const std::uint8_t> frame);

// The payload of an unfragmented IPv4 UDP datagram sent to `port`; none otherwise
// (other protocols or ports, fragments, truncated packets, lengths past the bytes). The
// span points into `ip`.
std::optional<std::span<const std::uint8_t>> udp_payload_to(std::span<const std::uint8_t> ip,
                                                            std::uint16_t port);

}  // namespace varnell_core::gt7::capture
