#pragma once

#include <cstdint>
#include <vector>

#include "model/car_standing.h"

namespace varnell_core::games {

using model::CarStanding;

// What a game says about the session a standings list belongs to.
enum class RaceFlag : std::uint8_t { NotRace = 0, Race = 1, Unknown = 2 };

// Completes a parser's standings list: sorts it stably by position (0 = unknown goes last),
// derives the gaps from best laps outside races (and in unknown sessions whose game sent
// no positive gap), and fills missing intervals between cars on the same lap. Never fails.
std::vector<CarStanding> finish_standings(std::vector<CarStanding> cars, RaceFlag race);

}  // namespace varnell_core::games
