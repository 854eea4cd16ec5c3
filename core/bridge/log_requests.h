#pragma once

// The web interface's own log records: its warnings and errors reach the log file through
// the `log` request.

#include <span>

namespace varnell_core::bridge {

struct Method;

// The family's table of names and handlers, joined by the method index.
std::span<const Method> log_methods();

}  // namespace varnell_core::bridge
