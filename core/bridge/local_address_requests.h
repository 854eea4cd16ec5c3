#pragma once

// The computer's local network addresses, shown to the user for setting up a game's
// telemetry target. Takes no parameter.

#include <span>

namespace varnell_core::bridge {

struct Method;

// The family's table of names and handlers, joined by the method index.
std::span<const Method> local_address_methods();

}  // namespace varnell_core::bridge
