#pragma once

// Who answers a page's request. The shell answers a few methods at once (`frame_ack`,
// `flushed`), then the app-data gate and the peer link's rules apply, then the shell's own
// native methods, then the core request entry. Requests run concurrently; nothing is locked
// across one but the write permit, which only counts it as a writer of the app-data gate.
//
// The updater's methods ("updater_…") go to the shell's updater first, as a blocking job
// (without one they answer "unknown request: " and the name). The native methods are
// app/native/dispatch's `dispatch_native`.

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
