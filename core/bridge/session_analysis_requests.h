#pragma once

// Session analysis requests: questions about a whole stored session (its stints; its
// coaching report is session_report_request's) or about all own sessions of one game, car
// and track (the lap-time progress). Each request opens its own connection (on_request_database),
// runs one read-only operation and drops it.

#include <span>

namespace varnell_core::bridge {

struct Method;

// The family's table of names and handlers, joined by the method index.
std::span<const Method> session_analysis_methods();

}  // namespace varnell_core::bridge
