#pragma once

// The router's steps as a task of the shell's runtime (see router.h). Source files only: it
// brings the asynchronous I/O library in.

#include <string>

#include "app/lib/router/router.h"
#include "app/lib/runtime/task.h"
#include "bridge/bridge.h"
#include "json/json.h"

namespace varnell_app::lib::router {

// The steps, in order, for one request of the window `label`. Its arguments are its own (a
// suspended task keeps them). A row of the blocking pool runs as a job there, which the task
// awaits without holding its worker.
runtime::Task<RequestAnswer> dispatch_request(runtime::Runtime& runtime, state::Shell& shell,
                                              std::string method, core::json::Value params,
                                              std::string label);

}  // namespace varnell_app::lib::router
