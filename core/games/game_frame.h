#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/car_standing.h"
#include "model/session_input.h"
#include "normalized/frame.h"

namespace varnell_core::games {

// A text channel: a channel id ("vehicle.carName", "acc.broadcasting") and its text.
using TextChannel = std::pair<std::string, std::string>;

// What a game source hands the engine for one poll. Built by the source on the engine
// thread and moved to the engine.
struct GameFrame {
  std::optional<double> game_time_ms;  // the game's own clock, where the parser has one
  normalized::Values values = normalized::absent_values();  // by catalogue position; NaN = absent
  model::SessionInput input;      // the game snapshot live session tracking reads
  std::vector<TextChannel> meta;  // text channels, in append order
  std::optional<std::vector<model::CarStanding>> standings;  // none: no field
};

}  // namespace varnell_core::games
