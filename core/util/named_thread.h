#pragma once

// A joinable system thread with a name and a stack size of its own (std::thread sets
// neither): the engine's "varnell-engine" runs on one.

#include <pthread.h>

#include <cstddef>
#include <functional>

#include "base/result.h"

namespace varnell_core::util {

using ThreadCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

// Starts `body` on a new thread named `name` (at most 15 characters) with `stack_bytes` of
// stack. The caller joins the thread. Fails with `what` + ": " + the system's text when no
// thread can be made; `create` replaces pthread_create in tests.
Result<pthread_t> spawn_named_thread(const char* name, std::size_t stack_bytes,
                                     std::function<void()> body, const char* what,
                                     ThreadCreate create = pthread_create);

}  // namespace varnell_core::util
