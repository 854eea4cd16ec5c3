#pragma once

// Track requests: learned track files, the game's track pack, the catalogue and the track map.
// Each request reads its own copy of the learned tracks from disk (never the engine's
// library) and takes packs and world circuits from the process-wide caches.

#include <span>

namespace varnell_core::bridge {

struct Method;

// The family's table of names and handlers, joined by the method index.
std::span<const Method> track_methods();

}  // namespace varnell_core::bridge
