#pragma once

// Track pack refresh requests: the web interface hands over the public GT7 track dataset it
// downloaded (the core never fetches it); both work on the GT7 pack whatever `game` says.

#include <span>

namespace varnell_core::bridge {

struct Method;

// The family's table of names and handlers, joined by the method index.
std::span<const Method> track_pack_refresh_methods();

}  // namespace varnell_core::bridge
