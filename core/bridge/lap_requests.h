#pragma once

// Lap requests: the stored data of laps in "gt7.db". Each request opens its own connection
// (on_request_database), reads one stored-lap operation and drops the connection; nothing is
// written. `sessionId` is a text parameter: a missing one matches no session.

#include <span>

namespace varnell_core::bridge {

struct Method;

// The family's table of names and handlers, joined by the method index.
std::span<const Method> lap_methods();

}  // namespace varnell_core::bridge
