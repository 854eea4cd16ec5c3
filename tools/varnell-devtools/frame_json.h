#pragma once

#include <cstddef>

#include "games/game_frame.h"
#include "json/json.h"

namespace varnell_devtools {

// One game frame as `decode` prints it: "from" (the input it came from), "game_time_ms",
// "frame" with all 258 channels (NaN as null), "input", "meta" pairs and "standings".
void write_frame(varnell_core::json::Writer& out, std::size_t from,
                 const varnell_core::games::GameFrame& frame);

}  // namespace varnell_devtools
