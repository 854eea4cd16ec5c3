#pragma once
// The setup A/B comparison requests of the comparison page: the candidate sessions of a
// game, and two sessions compared. Each reads its parameters first, then opens its own
// connection (on_request_database) and drops it before it writes the answer; nothing is
// written to the database.
#include <span>

namespace varnell_core::bridge {

struct Method;

// The family's table of names and handlers, joined by the method index.
std::span<const Method> setup_compare_methods();

}  // namespace varnell_core::bridge
