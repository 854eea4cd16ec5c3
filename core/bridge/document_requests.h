#pragma once

// Document requests: the settings and the dashboard of the request's game, stored as the
// web interface sent them (documents/document_store.h) and answered as JSON strings of
// that text. A save's `json` passes the entry's size guard first; `origin` is ignored.
#include <span>

namespace varnell_core::bridge {

struct Method;

// The family's table of names and handlers, joined by the method index.
std::span<const Method> document_methods();

}  // namespace varnell_core::bridge
