#pragma once

// World circuits: the state of the current set and its refresh from the racetrack
// database's CSV files, which the web interface downloads and hands over.

#include <span>

namespace varnell_core::bridge {

struct Method;

// The family's table of names and handlers, joined by the method index.
std::span<const Method> track_world_methods();

}  // namespace varnell_core::bridge
