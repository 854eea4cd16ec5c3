#pragma once

// Ranking requests: the local half of online lap ranking. The web interface reads and
// acknowledges the outbox and keeps the local consent equal to the online service's; the
// core never talks to the service. Each request checks its parameters and opens its own
// connection to "gt7.db" in the order its handler shows; the first failure is answered.

#include <span>

namespace varnell_core::bridge {

struct Method;

// The family's table of names and handlers, joined by the method index.
std::span<const Method> ranking_methods();

}  // namespace varnell_core::bridge
