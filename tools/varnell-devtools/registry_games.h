#pragma once

#include <array>
#include <cstddef>

#include "model/game_id.h"
#include "normalized/channel_ids.h"

namespace model = varnell_core::model;

namespace varnell_devtools {

// What a game's demo produces, by catalogue position: `channels` every position that held a
// value in some frame (a finite number, or a text channel with text) over two laps through
// the engine's frame path, plus every SYSTEM channel the engine writes for any game;
// `direct` the DIRECT positions the game's parser itself filled.
struct GameChannels {
  std::array<bool, varnell_core::normalized::kChannelCount> channels{};
  std::array<bool, varnell_core::normalized::kChannelCount> direct{};
};

// Runs the game's demo (GT7 in layout C) until its live session completed two laps.
// Deterministic: the same program measures the same sets.
GameChannels measure_game_channels(varnell_core::model::GameId game);

}  // namespace varnell_devtools
