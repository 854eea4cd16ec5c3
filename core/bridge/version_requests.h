#pragma once

// Dashboard version requests: thirty named versions of the request's game's dashboard
// (documents/version_store.h).
#include <span>

namespace varnell_core::bridge {

struct Method;

// The family's table of names and handlers, joined by the method index.
std::span<const Method> version_methods();

}  // namespace varnell_core::bridge
