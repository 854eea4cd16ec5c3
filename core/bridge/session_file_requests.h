#pragma once

// Shared-session requests: a stored session out of "gt7.db" as a shared-session file text,
// and such a text back in as an imported session. Each request opens its own connection
// (on_request_database) for the call. Parameters are text parameters (text_param): missing
// or not a string counts as the empty text.

#include <span>

namespace varnell_core::bridge {

struct Method;

// The family's table of names and handlers, joined by the method index.
std::span<const Method> session_file_methods();

}  // namespace varnell_core::bridge
