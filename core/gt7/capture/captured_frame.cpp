#include "gt7/capture/captured_frame.h"

#include <cstddef>

namespace varnell_core::gt7::capture {

namespace {

constexpr std::uint16_t kEtherIpv4 = 0x0800;
constexpr std::uint16_t kEtherVlan = 0x8100;
constexpr std::uint8_t kProtoUdp = 17;
constexpr std::size_t kEtherTypeAt = 12;  // after the two MAC addresses
constexpr std::size_t kVlanTagSize = 4;
constexpr std::size_t kLoopbackHeader = 4;
constexpr std::size_t kSllHeader = 16;
constexpr std::size_t kSll2Header = 20;
constexpr std::size_t kIpv4MinHeader = 20;
constexpr std::size_t kUdpHeader = 8;

// The big-endian 16-bit field at `at`; none when it does not fit in `b`.
std::optional<std::uint16_t> be16(std::span<const std::uint8_t> b, std::size_t at) {
  if (at > b.size() || b.size() - at < 2) return std::nullopt;
  return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

// The bytes after a `header`-byte link header whose protocol field at `type_at` is IPv4.
std::optional<std::span<const std::uint8_t>> after_header(std::span<const std::uint8_t> f,
                                                          std::size_t header, std::size_t type_at) {
  if (f.size() < header || be16(f, type_at) != kEtherIpv4) return std::nullopt;
  return f.subspan(header);
}

}  // namespace

std::optional<std::span<const std::uint8_t>> ipv4_packet(int link,
                                                         std::span<const std::uint8_t> f) {
  switch (link) {
    case kLinkEthernet: {
      std::size_t at = kEtherTypeAt;
      auto type = be16(f, at);
      if (type == kEtherVlan) {
        at += kVlanTagSize;
        type = be16(f, at);
      }
      if (type != kEtherIpv4) return std::nullopt;
      return f.subspan(at + 2);
    }
    case kLinkRaw:
    case kLinkRawOpenBsd:
    case kLinkIpv4: return f;
    case kLinkNull:
    case kLinkLoop: {  // the address family in host or network order; 2 is IPv4
      if (f.size() < kLoopbackHeader) return std::nullopt;
      const bool v4 = (f[0] == 2 && f[1] == 0 && f[2] == 0 && f[3] == 0) ||
                      (f[0] == 0 && f[1] == 0 && f[2] == 0 && f[3] == 2);
      if (!v4) return std::nullopt;
      return f.subspan(kLoopbackHeader);
    }
    case kLinkLinuxSll: return after_header(f, kSllHeader, 14);   // protocol last
    case kLinkLinuxSll2: return after_header(f, kSll2Header, 0);  // protocol first
    default: return std::nullopt;
  }
}

std::optional<std::span<const std::uint8_t>> udp_payload_to(std::span<const std::uint8_t> ip,
                                                            std::uint16_t port) {
  if (ip.size() < kIpv4MinHeader || (ip[0] >> 4) != 4) return std::nullopt;
  const std::size_t header = static_cast<std::size_t>(ip[0] & 0x0F) * 4;
  const std::size_t total = *be16(ip, 2);
  // The total length bounds the datagram inside the captured bytes (which may hold
  // Ethernet padding after it).
  if (header < kIpv4MinHeader || total < header || total > ip.size()) return std::nullopt;
  if (ip[9] != kProtoUdp) return std::nullopt;
  if ((*be16(ip, 6) & 0x3FFF) != 0) return std::nullopt;  // a fragment (or more to come)
  const auto udp = ip.subspan(header, total - header);
  if (udp.size() < kUdpHeader || be16(udp, 2) != port) return std::nullopt;
  const std::size_t length = *be16(udp, 4);
  if (length < kUdpHeader || length > udp.size()) return std::nullopt;
  return udp.subspan(kUdpHeader, length - kUdpHeader);
}

}  // namespace varnell_core::gt7::capture
