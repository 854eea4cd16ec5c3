#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ip_address.h"

// The computer's network adapters as the local-address ranking needs them.
namespace varnell_core::platform {

// One IPv4 address of an adapter that is not down.
struct AdapterAddress {
  std::string name;  // the adapter's name as the system shows it ("eth0", "wlp2s0")
  IpAddress address;
  std::uint8_t prefix_length = 0;  // on-link prefix, 0-32
  bool tunnel = false;             // PPP or tunnel adapter
};

class AdapterSource {
 public:
  virtual ~AdapterSource() = default;
  // In the system's order; empty when the system cannot be asked.
  virtual std::vector<AdapterAddress> ipv4_addresses() = 0;
};

// Linux: getifaddrs for names, addresses and netmasks; /sys/class/net/<if>/operstate drops
// adapters that are "down" or "notpresent"; /sys/class/net/<if>/type marks PPP and tunnel
// adapters (tun, WireGuard, IP-in-IP, SIT, GRE). Stateless: any thread.
AdapterSource& system_adapters();

// The ARP hardware type numbers (/sys/class/net/<if>/type) taken as PPP or tunnel.
bool is_tunnel_hardware_type(int type);

}  // namespace varnell_core::platform
