/*
 * Reads a typed IPv4 address strictly, and separately tells whether an address can belong to a
 * single console.
 */
#include "engine/command/console_ip.h"

#include "util/words.h"

namespace varnell_core::engine::command {

std::optional<platform::IpAddress> parse_console_ip(std::string_view text) {
  const std::string_view trimmed = util::trim_white_space(text);
  if (trimmed.empty() || trimmed.size() > 15) return std::nullopt;
  for (const char c : trimmed)  // digits and dots only: no other form of an address
    if (c != '.' && (c < '0' || c > '9')) return std::nullopt;
  auto ip = platform::parse_ip(trimmed);
  if (!ip || !ip->is_v4()) return std::nullopt;
  return ip;
}

bool usable_console_address(const platform::IpAddress& ip) {
  if (!ip.is_v4()) return false;
  const std::uint32_t value = ip.v4_value();
  if (value == 0 || value == 0xFFFFFFFFu) return false;
  return ip.bytes[0] < 224 || ip.bytes[0] > 239;
}

}  // namespace varnell_core::engine::command
