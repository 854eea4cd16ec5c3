#pragma once

// Application information requests: what the web interface learns about the program and
// its data directory. None takes a parameter.

#include <span>

namespace varnell_core::bridge {

struct Method;

// The family's table of names and handlers, joined by the method index.
std::span<const Method> app_info_methods();

}  // namespace varnell_core::bridge
