#pragma once

// The coaching report of a stored session (`session_report`): its lap analyses, loaded as
// `lap_analyses` answers them, made into the report.

#include <span>

namespace varnell_core::bridge {

struct Method;

// The family's table of names and handlers, joined by the method index.
std::span<const Method> session_report_methods();

}  // namespace varnell_core::bridge
