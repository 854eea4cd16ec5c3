#pragma once

#include <cstdint>
#include <span>

namespace varnell_core::track::world {

// The built-in world-tracks document as compiled into the program: the gzip bytes of
// data/world/builtin-world.json.gz (both written by scripts/gen_world.sh from the racetrack
// database's CSV files in data/racetrack-database/tracks).
std::span<const std::uint8_t> embedded_world_document();

}  // namespace varnell_core::track::world
