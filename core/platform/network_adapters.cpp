#include "platform/network_adapters.h"

#include <ifaddrs.h>
#include <net/if_arp.h>
#include <netinet/in.h>

#include <bit>
#include <cstring>
#include <fstream>
#include <string_view>

namespace varnell_core::platform {
namespace {

// The first line of /sys/class/net/<name>/<file>; empty when unreadable.
std::string sys_net_value(std::string_view name, std::string_view file) {
  // Kernel names never hold '/', but keep the path inside /sys/class/net whatever comes.
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string_view::npos)
    return {};
  std::ifstream in("/sys/class/net/" + std::string(name) + "/" + std::string(file));
  std::string line;
  std::getline(in, line);
  return line;
}

class LinuxAdapters final : public AdapterSource {
 public:
  std::vector<AdapterAddress> ipv4_addresses() override {
    std::vector<AdapterAddress> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
      if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
      const std::string name = entry->ifa_name ? entry->ifa_name : "";
      // An alias ("eth0:1") has the state and type of its device.
      const std::string device = name.substr(0, name.find(':'));
      const std::string state = sys_net_value(device, "operstate");
      if (state == "down" || state == "notpresent") continue;

      AdapterAddress address;
      address.name = name;
      std::memcpy(address.address.bytes.data(),
                  &reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr, 4);
      if (entry->ifa_netmask != nullptr) {
        in_addr mask{};
        std::memcpy(&mask, &reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr,
                    sizeof mask);
        address.prefix_length = static_cast<std::uint8_t>(std::popcount(mask.s_addr));
      }
      const std::string type = sys_net_value(device, "type");
      if (!type.empty()) {
        try {
          address.tunnel = is_tunnel_hardware_type(std::stoi(type));
        } catch (...) {  // not a number: keep the adapter as a plain one
        }
      }
      out.push_back(std::move(address));
    }
    freeifaddrs(list);
    return out;
  }
};

}  // namespace

bool is_tunnel_hardware_type(int type) {
  switch (type) {
    case ARPHRD_PPP:
    case ARPHRD_TUNNEL:
    case ARPHRD_TUNNEL6:
    case ARPHRD_SIT:
    case ARPHRD_IPGRE:
    case 823:          // ARPHRD_IP6GRE (missing from glibc's header)
    case ARPHRD_NONE:  // tun devices and WireGuard: no link layer
      return true;
    default: return false;
  }
}

AdapterSource& system_adapters() {
  static LinuxAdapters adapters;
  return adapters;
}

}  // namespace varnell_core::platform
