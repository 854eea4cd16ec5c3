#pragma once
// The engine's request: a command in its JSON form, parsed on the caller's thread and handed
// to the caller's command sink. What the command then does comes back as engine events.
#include <span>

namespace varnell_core::bridge {

struct Method;

// The family's table of names and handlers, joined by the method index.
std::span<const Method> engine_methods();

}  // namespace varnell_core::bridge
