#pragma once

// The row of a request method the shell answers itself, as its family declares it: the name,
// the marks (core/bridge/request_marks.h) and one handler. The families' tables are joined
// with the core's into the request table (app/native/dispatch/request_table.h), where the
// router finds a name once. Source files only: a task handler brings the asynchronous I/O
// library in (app/lib/runtime/task.h).

#include <functional>
#include <string>
#include <string_view>

#include "app/lib/runtime/task.h"
#include "bridge/bridge.h"
#include "bridge/request_marks.h"
#include "json/json_fwd.h"

namespace varnell_app::lib::state {
struct Shell;
}  // namespace varnell_app::lib::state
namespace varnell_app::ears {
class Ears;
}  // namespace varnell_app::ears

namespace varnell_app::lib::requests {

namespace core = varnell_core;
using core::bridge::BridgeOutcome;

// Everything of one request the shell answers; lives for the call only.
struct NativeCall {
  runtime::Runtime& runtime;
  state::Shell& shell;
  const std::string& method;
  const core::json::Value& params;
  const std::string& label;  // the asking window's
};

// What the Max rows work on; the shell lends its own, a tool may lend others. The Discord
// bot's voice language is the router's step after `max_config` (router.cpp).
struct MaxServices {
  ears::Ears& ears;
  core::bridge::CommandSink engine;  // where `maxHeard` goes
};

// A handler answers on the thread the router gives it: `sync` and `max` on the worker, or
// inside a job on the blocking pool when the row's pool is `Blocking`; `task` on the worker,
// suspending while it waits (a dialog, its own jobs). Not handled is "unknown request: NAME".
using SyncHandler = BridgeOutcome (*)(const NativeCall& call);
using TaskHandler = runtime::Task<BridgeOutcome> (*)(const NativeCall& call);
using MaxHandler = core::Result<core::json::Value> (*)(MaxServices& services,
                                                       const core::json::Value& params);

// Exactly one handler is set.
struct NativeRow {
  std::string_view name;  // snake_case, 3..31 bytes
  core::bridge::Marks marks;
  SyncHandler sync = nullptr;
  TaskHandler task = nullptr;
  MaxHandler max = nullptr;
};

}  // namespace varnell_app::lib::requests
