/*
 * Builds and reads the fixed-size discovery packets for both the client and the server side.
 * `packet_of` lays down the header that both builders share, and the put and get helpers handle
 * the big-endian fields. The helpers check no bounds, so both readers compare the size before they
 * touch a field.
 */
#include "discord/voice/connection/ip_discovery.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace varnell_discord::voice::connection {

using varnell_core::fail;

namespace {

constexpr std::uint16_t kBodyLength = kDiscoveryPacketBytes - 4;
// The header takes 2 + 2 + 4 = 8 bytes, so the address fills bytes 8 to 71 and the port bytes 72
// and 73.
constexpr std::size_t kAddressAt = 8;
constexpr std::size_t kPortAt = kAddressAt + kDiscoveryAddressBytes;

// High byte first: 0x1234 is stored as 0x12, 0x34. Needs at + 1 inside the packet.
void put16(DiscoveryPacket& p, std::size_t at, std::uint16_t v) {
  p[at] = static_cast<std::uint8_t>(v >> 8);
  p[at + 1] = static_cast<std::uint8_t>(v);
}
void put32(DiscoveryPacket& p, std::size_t at, std::uint32_t v) {
  put16(p, at, static_cast<std::uint16_t>(v >> 16));
  put16(p, at + 2, static_cast<std::uint16_t>(v));
}
std::uint16_t get16(std::span<const std::uint8_t> p, std::size_t at) {
  return static_cast<std::uint16_t>((p[at] << 8) | p[at + 1]);
}
std::uint32_t get32(std::span<const std::uint8_t> p, std::size_t at) {
  return (std::uint32_t{get16(p, at)} << 16) | get16(p, at + 2);
}

DiscoveryPacket packet_of(std::uint16_t type, std::uint32_t ssrc) {
  // Zeroed at the start: a request leaves address and port so, and a reply's address gets its
  // terminating NUL from it.
  DiscoveryPacket p{};
  put16(p, 0, type);
  put16(p, 2, kBodyLength);
  put32(p, 4, ssrc);
  return p;
}

}  // namespace

bool is_ip_literal(std::string_view text) {
  const std::string copy(text);  // inet_pton reads up to a NUL
  if (copy.find('\0') != std::string::npos) return false;
  // Sized for IPv6, the larger of the two results; the parsed bytes are not used.
  unsigned char scratch[sizeof(in6_addr)];
  return inet_pton(AF_INET, copy.c_str(), scratch) == 1 ||
         inet_pton(AF_INET6, copy.c_str(), scratch) == 1;
}

DiscoveryPacket discovery_request(std::uint32_t ssrc) {
  return packet_of(kDiscoveryRequestType, ssrc);
}

varnell_core::Result<DiscoveredAddress> read_discovery_reply(std::span<const std::uint8_t> reply,
                                                             std::uint32_t ssrc) {
  if (reply.size() != kDiscoveryPacketBytes) return fail(std::string(kDiscoveryWrongSize));
  if (get16(reply, 0) != kDiscoveryReplyType || get16(reply, 2) != kBodyLength)
    return fail(std::string(kDiscoveryNotReply));
  if (get32(reply, 4) != ssrc) return fail(std::string(kDiscoveryWrongSsrc));
  const auto field = reply.subspan(kAddressAt, kDiscoveryAddressBytes);
  const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
  // Refuses a field with no NUL as well as one that starts with it. Bytes after the first NUL are
  // ignored.
  if (end == field.end() || end == field.begin()) return fail(std::string(kDiscoveryBadAddress));
  DiscoveredAddress out{std::string(field.begin(), end), get16(reply, kPortAt)};
  if (out.port == 0 || !is_ip_literal(out.address)) return fail(std::string(kDiscoveryBadAddress));
  return out;
}

DiscoveryPacket discovery_reply(std::uint32_t ssrc, std::string_view address, std::uint16_t port) {
  DiscoveryPacket p = packet_of(kDiscoveryReplyType, ssrc);
  // One byte is held back for the NUL: an address of 64 bytes or more is cut to 63.
  const std::size_t n = std::min(address.size(), kDiscoveryAddressBytes - 1);
  std::memcpy(p.data() + kAddressAt, address.data(), n);
  put16(p, kPortAt, port);
  return p;
}

bool read_discovery_request(std::span<const std::uint8_t> packet, std::uint32_t& ssrc) {
  if (packet.size() != kDiscoveryPacketBytes || get16(packet, 0) != kDiscoveryRequestType ||
      get16(packet, 2) != kBodyLength)
    return false;
  // Written only once all checks pass; on false the caller's value is unchanged.
  ssrc = get32(packet, 4);
  return true;
}

}  // namespace varnell_discord::voice::connection
