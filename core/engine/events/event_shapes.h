#pragma once

// The forms of the engine's events as data, beside their writers (engine_event_json.cpp and
// the writers it calls): `varnell-devtools gen-events` renders them as the web interface's
// types and payload check (web/generated/events.ts), and the tests hold every writer's output
// to them.

#include "json/value_shape.h"

namespace varnell_core::engine::events {

// The version of the event envelope {"t": kind, "d": payload}: raised when a form changes so
// that an older page would misread it.
inline constexpr int kEventEnvelopeVersion = 1;

// The engine's eight event kinds and every form they use.
const json::ShapeBook& engine_event_shapes();

}  // namespace varnell_core::engine::events
