#pragma once

// Race history requests: the race events and the last race observation of a stored
// session, as the Sessions page shows them (timeline, pit visits, last standings).

#include <span>

namespace varnell_core::bridge {

struct Method;

// The family's table of names and handlers, joined by the method index.
std::span<const Method> race_history_methods();

}  // namespace varnell_core::bridge
