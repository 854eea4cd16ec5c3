#pragma once
// Comparison requests: stored laps set against each other. Each request reads its
// parameters before it opens its own connection (on_request_database), and drops the
// connection before it writes the answer; nothing is written to the database.
#include <span>

namespace varnell_core::bridge {

struct Method;

// The family's table of names and handlers, joined by the method index.
std::span<const Method> comparison_methods();

}  // namespace varnell_core::bridge
