#pragma once
// Training goal requests: the driver's goals in "training.json" (training/), each request
// under the process's training lock. The record-carrying requests read their parameters
// before the store is touched.
#include <span>

namespace varnell_core::bridge {

struct Method;

// The family's table of names and handlers, joined by the method index.
std::span<const Method> training_methods();

}  // namespace varnell_core::bridge
