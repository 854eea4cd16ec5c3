#pragma once

// Who answers a page's request. The name is found once in the request table
// (app/native/dispatch/request_table.h) and its row says the rest: the rows answered before
// the app-data gate (`frame_ack`, `flushed`, the updater's "updater_…" as a blocking job),
// then the gate the row asks for, the peer link's step (while following a driver: the
// engineer methods answered by the driver, the rows not allowed refused; see
// remote/entry/route_while_following.h), the engine command's path check, the row's handler (the
// shell's on the worker or the blocking pool, the core's through the core request entry) and the
// "synced" echo. A name no row holds passes the gate like any other and is then "unknown request: "
// and the name. Requests run concurrently; nothing is locked across one but the write permit, which
// only counts it as a writer of the app-data gate; a request the driver answers gives its permit
// back before it waits.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/lib/runtime/runtime.h"
#include "app/lib/state/shell.h"
#include "base/result.h"
#include "json/json_fwd.h"

namespace varnell_app::lib::router {

namespace core = varnell_core;

// The answer of a request: a JSON value (the page's promise resolves with it) or an error
// text (it is rejected with it).
using RequestAnswer = core::Result<core::json::Value>;
using Answered = std::function<void(RequestAnswer answer)>;

// The `request` command of the window `label`: its arguments must be an object with a text
// `method` ("invalid request arguments" otherwise, answered at once); `params` defaults to
// {}. Starts the request's task on the runtime and returns; `answered` is called once, on a
// worker, with the answer of `dispatch_request` (router_task.h).
void handle_request(runtime::Runtime& runtime, state::Shell& shell,
                    const core::json::Value& arguments, std::string label, Answered answered);

// The same, waiting for the answer (tools, tests, the fuzz target); never call it on a worker.
RequestAnswer wait_request(runtime::Runtime& runtime, state::Shell& shell,
                           const core::json::Value& arguments, std::string_view label);

// The command handler's refusal of any command but `subscribe` and `request`:
// "unknown command: " and its name.
std::string unknown_command_text(std::string_view name);

// An engine command's file: `loadReplay` only with a path chosen in the open dialog or one
// whose resolved form lies inside the data directory, `trackExport` only with a path chosen
// in the save dialog; otherwise "file access denied: choose the file in the dialog".
std::optional<std::string> check_engine_command_paths(const core::json::Value& params,
                                                      state::Shell& shell);

// The `synced` event: {"t":"synced","d":{"what":WHAT,"game":G,"origin":O}}, `game` and
// `origin` copied from the params as they came (null when absent).
std::string synced_event_text(std::string_view what, const core::json::Value& params);

}  // namespace varnell_app::lib::router
