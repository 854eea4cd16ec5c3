#pragma once

// Assetto Corsa Competizione and Assetto Corsa shared memory into game frames. Both games
// publish "Local\acpmf_physics", "Local\acpmf_graphics" and "Local\acpmf_static" with most
// of one layout; ACC's graphics page is longer and some fields differ. Mapping and copying
// the pages belongs to the shared-memory source; everything here works on copies the
// caller owns, keeps no state and may be called from any thread (the engine thread in
// practice).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "games/game_frame.h"

namespace varnell_core::games::acc {

enum class AcLayout : std::uint8_t { Acc, Ac };

// The page lengths the games publish (and the source copies at most).
inline constexpr std::size_t kAccPhysicsSize = 800;
inline constexpr std::size_t kAcPhysicsSize = 580;
inline constexpr std::size_t kAccGraphicsSize = 1'588;
inline constexpr std::size_t kAcGraphicsSize = 288;
inline constexpr std::size_t kAcStaticSize = 820;

// One set of page images (any lengths, any bytes) in the given layout: channel values, the
// session snapshot and the text channels; no standings (ACC's come from the broadcasting
// client). A field the image does not hold stays absent or takes its documented default.
// Never fails; the layout is not checked against the data.
GameFrame parse_acc_memory(AcLayout layout, std::span<const std::uint8_t> physics,
                           std::span<const std::uint8_t> graphics,
                           std::span<const std::uint8_t> static_page);

// Which game wrote a static page, by its shared-memory version (offset 0) and, for versions
// that do not tell, by the text ACC keeps at offset 688. None while the version is empty:
// the game has not filled the page yet.
std::optional<AcLayout> classify_ac_static_page(std::span<const std::uint8_t> static_page);

// The physics page's gear (0 reverse, 1 neutral, 2 first ...) as the catalogue's gear and
// in-gear flag; an absent field counts as neutral. AC EVO's physics page reads the same.
struct AccGear {
  std::uint8_t gear = 0;  // 0 for reverse and neutral, at most 15
  bool in_gear = false;
};
AccGear acc_gear(std::optional<std::int32_t> raw);

}  // namespace varnell_core::games::acc
