#pragma once

#include <string>

#include "engine/events/engine_event.h"

namespace varnell_core::engine::events {

// The event as one line of compact JSON: {"t":KIND,"d":PAYLOAD}, members of every record in
// their fixed order, non-finite numbers as null, "clips" and "note" of an engineer call left
// out when empty. Written in one pass into one text that starts at 128 bytes (no value
// tree). Empty only when rendering fails (no memory). Reads its payload only: any thread.
std::string engine_event_json(const EngineEvent& event);

}  // namespace varnell_core::engine::events
