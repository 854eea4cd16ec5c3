#pragma once

#include <string_view>

namespace varnell_core::remote::wire {

// Whether a relay entry of an engineer code names a relay server the engineer may dial: an
// absolute "http" or "https" address (either case) of printable ASCII, a host of letters,
// digits, "-" and "." or a bracketed IPv6 literal, an optional port of 1 to 65535, no user
// part ("@"), then a path, query and fragment of the characters an address may hold, every
// "%" followed by two hex digits. The code comes from outside: anything else is refused.
bool is_relay_url(std::string_view text);

}  // namespace varnell_core::remote::wire
