#pragma once

// The JSON form of a game's own track identity, as recorded frames carry it under
// "track_hint": {"id": string, "name": string or null}. Any thread.

#include "json/json_fwd.h"
#include "model/track_hint.h"

namespace varnell_core::model {

// Writes the object, "name" null when the game gives none.
void write_track_hint(json::Writer& out, const TrackHint& hint);

// Reads the object: "id" required, "name" optional (missing or null gives none), unknown keys
// skipped, a repeated key refused. Throws json::ReadError.
TrackHint read_track_hint(const json::Node& node);

}  // namespace varnell_core::model
