#pragma once

// The forms of the events the shell itself sends to its windows, as data beside the engine's
// (core/engine/events/event_shapes.h): `varnell-devtools gen-events` renders both into
// web/generated/events.ts, and the tests hold the shell's writers to them.

#include "json/value_shape.h"

namespace varnell_app::events {

// "update" (updater_status.cpp), "flush" (close.cpp, data_operation.cpp), "synced"
// (router.cpp), and the kinds the page passes on to the overlay and remote pages unread.
const varnell_core::json::ShapeBook& shell_event_shapes();

}  // namespace varnell_app::events
