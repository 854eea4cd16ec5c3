#pragma once

// The tread temperatures of the game's shared-memory block "$pcars2$", which replace the
// UDP tyre temperatures when the game runs on this PC. Pure functions on a copy of the
// block; opening, reading and giving up the live block belongs to the source.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "games/game_frame.h"

namespace varnell_core::games::ams2 {

inline constexpr std::size_t kPcars2BlockMinSize = 7324;

// The four tread temperatures (FL FR RL RR, °C) of a block copy, or none unless the copy is
// a supported version, the game is playing or paused, it shows the same participant as the
// telemetry packet (`viewed`, its byte 12 as signed), the game was not writing (the even
// `sequence_before`, read before the copy, equals the copy's own) and every temperature is
// finite and above 0 K.
std::optional<std::array<double, 4>> read_pcars2_tread_block(std::span<const std::uint8_t> copy,
                                                             int viewed,
                                                             std::uint32_t sequence_before);

// Puts the four temperatures into the frame's tyre channels and snapshot, and makes
// "ams2SharedTread" its only `tyres.temperatureSource` text.
void apply_ams2_shared_tread(GameFrame& frame, const std::array<double, 4>& celsius);

}  // namespace varnell_core::games::ams2
