#pragma once
// Setup requests: the setup library and the setup declared for a session, in "gt7.db".
// Each request reads its parameters first, then opens its own connection
// (on_request_database) and drops it before it writes the answer; the operations' error texts
// pass through unchanged.
#include <span>

namespace varnell_core::bridge {

struct Method;

// The family's table of names and handlers, joined by the method index.
std::span<const Method> setup_methods();

}  // namespace varnell_core::bridge
