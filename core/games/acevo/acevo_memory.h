#pragma once

// Assetto Corsa EVO shared memory into game frames: "Local\acevo_pmf_physics" (the ACC
// physics layout), "Local\acevo_pmf_graphics" and "Local\acevo_pmf_static" (layouts of
// their own, with 8-bit texts). Mapping and copying belongs to the shared-memory source;
// the parser works on copies the caller owns, keeps no state and may be called from any
// thread (the engine thread in practice).

#include <cstddef>
#include <cstdint>
#include <span>

#include "games/game_frame.h"

namespace varnell_core::games::acevo {

// The shortest pages the parser reads; the source copies 800, at most 4,900 and 208 bytes.
inline constexpr std::size_t kAcevoPhysicsSize = 800;
inline constexpr std::size_t kAcevoGraphicsMinSize = 3'940;
inline constexpr std::size_t kAcevoGraphicsSize = 4'900;
inline constexpr std::size_t kAcevoStaticSize = 208;

// One set of page images (any lengths, any bytes): channel values, the session snapshot
// and the text channels; no standings. When a page is shorter than its minimum the frame
// has every channel absent, no texts and a default snapshot. Never fails.
GameFrame parse_acevo_memory(std::span<const std::uint8_t> physics,
                             std::span<const std::uint8_t> graphics,
                             std::span<const std::uint8_t> static_page);

}  // namespace varnell_core::games::acevo
