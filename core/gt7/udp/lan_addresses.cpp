/*
 * Finds the IPv4 addresses this computer can use on its local network, in two independent ways.
 * The first filters the adapter list by tunnel flag, name, address range and prefix length, then
 * sorts what is left by adapter name. The second connects UDP sockets to fixed targets and reads
 * back the local address the system chose. Both rest on the same range tests, and nothing is kept
 * between calls.
 */
#include "gt7/udp/lan_addresses.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

namespace varnell_core::gt7::udp {
namespace {

using platform::AdapterAddress;
using platform::IpAddress;

// Loopback, tunnel, VPN, container, virtual-machine and phone-modem adapters of the
// common systems.
constexpr std::array<std::string_view, 28> kExcludedPrefixes = {
    "lo",    "utun",      "tun",   "tap",   "wg",     "ppp",   "ipsec",
    "gif",   "stf",       "rmnet", "ccmni", "pdp_ip", "clat",  "v4-",
    "dummy", "docker",    "veth",  "br-",   "virbr",  "vmnet", "vboxnet",
    "zt",    "tailscale", "awdl",  "llw",   "anpi",   "ap1",   "bridge100"};
// Matched anywhere in the name, and in lower case because names are lowered before the comparison.
constexpr std::array<std::string_view, 4> kExcludedParts = {"vpn", "virtual", "hyper-v",
                                                            "vethernet"};

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// `lower` must already be in lower case. Prefixes also catch numbered adapters: "wg" drops "wg0".
bool excluded_name(const std::string& lower) {
  for (auto prefix : kExcludedPrefixes)
    if (lower.starts_with(prefix)) return true;
  for (auto part : kExcludedParts)
    if (lower.find(part) != std::string::npos) return true;
  return false;
}

bool in_net(std::uint32_t value, std::uint32_t net, int prefix) {
  const std::uint32_t mask = prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix);
  return (value & mask) == net;
}

}  // namespace

bool is_private_lan_ipv4(const IpAddress& ip) {
  if (!ip.is_v4()) return false;
  const std::uint32_t v = ip.v4_value();
  return in_net(v, 0x0A000000, 8) || in_net(v, 0xAC100000, 12) || in_net(v, 0xC0A80000, 16);
}

bool is_link_private_ipv4(const IpAddress& ip, bool allow_loopback) {
  if (!ip.is_v4()) return false;
  const std::uint32_t v = ip.v4_value();
  return is_private_lan_ipv4(ip) || in_net(v, 0xA9FE0000, 16) ||
         (allow_loopback && in_net(v, 0x7F000000, 8));
}

int lan_adapter_rank(std::span<const AdapterAddress> adapters, const IpAddress& address) {
  const auto carrier = std::find_if(adapters.begin(), adapters.end(),
                                    [&](const AdapterAddress& a) { return a.address == address; });
  if (carrier == adapters.end()) return 1;
  const std::string name = ascii_lower(carrier->name);
  const bool wired_or_wifi = name.starts_with("wl") || name.starts_with("en") ||
                             name.starts_with("eth") || name.find("wi-fi") != std::string::npos ||
                             name.find("wifi") != std::string::npos;
  return wired_or_wifi ? 0 : 1;
}

std::vector<LanAddress> rank_lan_addresses(std::span<const AdapterAddress> adapters) {
  std::vector<LanAddress> kept;
  for (const AdapterAddress& adapter : adapters) {
    if (adapter.tunnel || !adapter.address.is_v4()) continue;
    if (excluded_name(ascii_lower(adapter.name))) continue;
    if (!is_private_lan_ipv4(adapter.address) || adapter.prefix_length > 30) continue;
    // A /16 is stored as /22 and a /24 stays /24, so an entry never spans more than 1024
    // addresses.
    const LanAddress entry{adapter.address, std::max<std::uint8_t>(adapter.prefix_length, 22)};
    // Compared after the raise: one address listed with /16 and /20 becomes /22 twice and is kept
    // once.
    if (std::find(kept.begin(), kept.end(), entry) == kept.end()) kept.push_back(entry);
  }
  // The rank depends on the address alone, looked up in the unfiltered list, so the order stays
  // consistent during the sort.
  std::stable_sort(kept.begin(), kept.end(), [&](const LanAddress& a, const LanAddress& b) {
    return lan_adapter_rank(adapters, a.address) < lan_adapter_rank(adapters, b.address);
  });
  return kept;
}

std::vector<LanAddress> list_lan_addresses(platform::AdapterSource& adapters) {
  // Held in a local so that the span passed on stays valid during ranking.
  const auto all = adapters.ipv4_addresses();
  return rank_lan_addresses(all);
}

std::optional<IpAddress> probe_default_lan_address(platform::UdpSocketFactory& sockets) {
  // Port 9 (discard); documentation address first, then one far corner of each private range.
  constexpr std::array<platform::SocketAddress, 4> kProbes = {{
      {IpAddress::v4(192, 0, 2, 1), 9},
      {IpAddress::v4(10, 254, 254, 254), 9},
      {IpAddress::v4(172, 31, 254, 254), 9},
      {IpAddress::v4(192, 168, 254, 254), 9},
  }};
  for (const auto& probe : kProbes) {
    auto socket = sockets.open_udp({IpAddress::v4(0), 0});
    if (!socket) continue;
    if (!(*socket)->connect(probe)) continue;
    const auto local = (*socket)->local_address();
    if (local && is_link_private_ipv4(local->ip, false)) return local->ip;
  }
  return std::nullopt;
}

}  // namespace varnell_core::gt7::udp
