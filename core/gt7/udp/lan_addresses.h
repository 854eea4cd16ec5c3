#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/ip_address.h"
#include "platform/network_adapters.h"
#include "platform/udp_socket.h"

// This computer's private IPv4 addresses on real local adapters (wired or Wi-Fi first),
// for the console search and the request `local_addresses`. No state, no locks: the
// engine thread and request workers call these at the same time.
namespace varnell_core::gt7::udp {

struct LanAddress {
  platform::IpAddress address;     // IPv4
  std::uint8_t prefix_length = 0;  // 22-30 after ranking

  friend bool operator==(const LanAddress&, const LanAddress&) = default;
};

// 10.0.0.0/8, 172.16.0.0/12, 192.168.0.0/16.
bool is_private_lan_ipv4(const platform::IpAddress& ip);
// The private ranges plus 127.0.0.0/8 and 169.254.0.0/16: the senders a console search
// accepts, and the local addresses the default-route probe accepts (without loopback).
bool is_link_private_ipv4(const platform::IpAddress& ip, bool allow_loopback);

// 0 when the first adapter carrying `address` has a wired or Wi-Fi name ("wl", "en",
// "eth" at the start, or "wi-fi" / "wifi" inside, ASCII case ignored), else 1 (also when
// no adapter carries it).
int lan_adapter_rank(std::span<const platform::AdapterAddress> adapters,
                     const platform::IpAddress& address);

// Drops tunnels, loopback, virtual, container and VPN adapters (by name), public and
// non-private addresses and prefixes above 30; raises prefixes below 22 to 22; drops
// repeats of (address, prefix); then sorts wired and Wi-Fi first, keeping the system's
// order within each rank.
std::vector<LanAddress> rank_lan_addresses(std::span<const platform::AdapterAddress> adapters);

// The ranked addresses of the system's adapters.
std::vector<LanAddress> list_lan_addresses(
    platform::AdapterSource& adapters = platform::system_adapters());

// The private IPv4 address the system would send from towards a few fixed private and
// documentation addresses (a connected UDP socket sends nothing; it only picks a route).
// Nothing when no probe gives one.
std::optional<platform::IpAddress> probe_default_lan_address(
    platform::UdpSocketFactory& sockets = platform::system_udp_sockets());

}  // namespace varnell_core::gt7::udp
