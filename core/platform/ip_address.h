#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// IP addresses and socket addresses as plain values (no system types), so that pure code
// and tests can build and compare them.
namespace varnell_core::platform {

struct IpAddress {
  enum class Family : std::uint8_t { V4, V6 };

  Family family = Family::V4;
  std::array<std::uint8_t, 16> bytes{};  // network order; an IPv4 address uses the first 4

  static constexpr IpAddress v4(std::uint32_t value) {  // value in host order: a.b.c.d = a<<24 ...
    IpAddress ip;
    ip.bytes[0] = static_cast<std::uint8_t>(value >> 24);
    ip.bytes[1] = static_cast<std::uint8_t>(value >> 16);
    ip.bytes[2] = static_cast<std::uint8_t>(value >> 8);
    ip.bytes[3] = static_cast<std::uint8_t>(value);
    return ip;
  }
  static constexpr IpAddress v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    return v4((std::uint32_t{a} << 24) | (std::uint32_t{b} << 16) | (std::uint32_t{c} << 8) | d);
  }
  static constexpr IpAddress v6(const std::array<std::uint8_t, 16>& bytes) {
    IpAddress ip;
    ip.family = Family::V6;
    ip.bytes = bytes;
    return ip;
  }

  constexpr bool is_v4() const { return family == Family::V4; }
  // The IPv4 address in host order (meaningless for IPv6).
  constexpr std::uint32_t v4_value() const {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | bytes[3];
  }

  friend constexpr bool operator==(const IpAddress&, const IpAddress&) = default;
};

// Dotted decimal for IPv4, the standard compressed text for IPv6 ("fe80::1").
std::string ip_text(const IpAddress& ip);
// Either form; nothing for any other text.
std::optional<IpAddress> parse_ip(std::string_view text);

struct SocketAddress {
  IpAddress ip;
  std::uint16_t port = 0;

  friend constexpr bool operator==(const SocketAddress&, const SocketAddress&) = default;
};

}  // namespace varnell_core::platform
