#pragma once
// Reference lap requests: the user's named reference laps in "gt7.db". Each request opens
// its own connection (on_request_database) and drops it before answering.
#include <span>

namespace varnell_core::bridge {

struct Method;

// The family's table of names and handlers, joined by the method index.
std::span<const Method> reference_lap_methods();

}  // namespace varnell_core::bridge
