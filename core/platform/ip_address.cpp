/*
 * Converts between IpAddress values and their text with the system's inet_ntop and inet_pton.
 */
#include "platform/ip_address.h"

#include <arpa/inet.h>

namespace varnell_core::platform {

std::string ip_text(const IpAddress& ip) {
  char text[INET6_ADDRSTRLEN] = {};
  const int family = ip.is_v4() ? AF_INET : AF_INET6;
  if (inet_ntop(family, ip.bytes.data(), text, sizeof text) == nullptr) return {};
  return text;
}

std::optional<IpAddress> parse_ip(std::string_view text) {
  const std::string copy(text);  // inet_pton needs a terminated string
  // Starts as V4 with all bytes zero; an IPv4 result leaves the last 12 zero, so equal addresses
  // compare equal.
  IpAddress ip;
  if (inet_pton(AF_INET, copy.c_str(), ip.bytes.data()) == 1) return ip;
  ip.family = IpAddress::Family::V6;
  if (inet_pton(AF_INET6, copy.c_str(), ip.bytes.data()) == 1) return ip;
  return std::nullopt;
}

}  // namespace varnell_core::platform
