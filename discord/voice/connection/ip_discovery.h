#pragma once

// UDP IP discovery of the voice connection: the client sends a 74-byte request carrying its
// SSRC to the voice server's address from Ready; the server answers with a 74-byte reply of
// type 2 that carries the same SSRC and the address and port it saw the request come from,
// which the client then names in Select Protocol. Both packets are: type (u16), length of what
// follows (u16, 70), SSRC (u32), the address as NUL-terminated text in 64 bytes, the port
// (u16), all big-endian. Pure functions; the reply is outside input and its error texts hold
// none of its bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace varnell_discord::voice::connection {

inline constexpr std::size_t kDiscoveryPacketBytes = 74;
inline constexpr std::size_t kDiscoveryAddressBytes = 64;
inline constexpr std::uint16_t kDiscoveryRequestType = 1;
inline constexpr std::uint16_t kDiscoveryReplyType = 2;

inline constexpr std::string_view kDiscoveryWrongSize = "IP discovery reply has the wrong size";
inline constexpr std::string_view kDiscoveryNotReply = "IP discovery reply is not a reply";
inline constexpr std::string_view kDiscoveryWrongSsrc = "IP discovery reply is for another SSRC";
inline constexpr std::string_view kDiscoveryBadAddress =
    "IP discovery reply holds no usable address";

using DiscoveryPacket = std::array<std::uint8_t, kDiscoveryPacketBytes>;

struct DiscoveredAddress {
  std::string address;  // an IPv4 or IPv6 literal
  std::uint16_t port = 0;
  bool operator==(const DiscoveredAddress&) const = default;
};

// Whether `text` is an IPv4 or IPv6 address literal (never a name, which would need a lookup).
bool is_ip_literal(std::string_view text);

// The request the client sends: type 1, SSRC, address and port zero.
DiscoveryPacket discovery_request(std::uint32_t ssrc);

// The reply to a request of `ssrc`: exactly 74 bytes, type 2, length 70, the same SSRC, an
// address literal of at most 63 bytes followed by NUL, a port other than 0.
varnell_core::Result<DiscoveredAddress> read_discovery_reply(std::span<const std::uint8_t> reply,
                                                             std::uint32_t ssrc);

// What a voice server answers (the fake's side): `address` is cut to 63 bytes.
DiscoveryPacket discovery_reply(std::uint32_t ssrc, std::string_view address, std::uint16_t port);

// Whether `packet` is a well-formed discovery request (74 bytes, type 1, length 70), and then
// its SSRC in `ssrc` (the fake's side).
bool read_discovery_request(std::span<const std::uint8_t> packet, std::uint32_t& ssrc);

}  // namespace varnell_discord::voice::connection
