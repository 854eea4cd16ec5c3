#pragma once
// The multi-lap channel overlay and corner-by-corner progress of the comparison page.
// Parameters are read before the request opens its own connection (on_request_database);
// nothing is written to the database.
#include <span>

namespace varnell_core::bridge {

struct Method;

// The family's table of names and handlers, joined by the method index.
std::span<const Method> multilap_methods();

}  // namespace varnell_core::bridge
