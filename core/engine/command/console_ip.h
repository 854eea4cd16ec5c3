#pragma once

// The console address of a `connectLive` (and a game PC's of a `connectGame`), as the web
// interface or the peer link typed it.

#include <optional>
#include <string_view>

#include "platform/ip_address.h"

namespace varnell_core::engine::command {

// The text without surrounding white space, when the rest is at most 15 characters of a
// dotted IPv4 address; none for anything else.
std::optional<platform::IpAddress> parse_console_ip(std::string_view text);

// False for the addresses no console can have: 0.0.0.0, 255.255.255.255 and multicast
// (224.0.0.0 to 239.255.255.255).
bool usable_console_address(const platform::IpAddress& ip);

}  // namespace varnell_core::engine::command
