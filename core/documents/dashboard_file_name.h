#pragma once

#include <string>

#include "model/game_id.h"

namespace varnell_core::documents {

// The file name of a game's dashboard document in the data directory: "dashboard.json" for
// gt7, "dashboard-" + the game's text id + ".json" for the nine others.
std::string dashboard_file_name(model::GameId game);

}  // namespace varnell_core::documents
