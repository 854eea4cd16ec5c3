#pragma once

// Who answers a page's request. The shell answers a few methods at once (`frame_ack`,
// `flushed`), then the app-data gate and the peer link's rules apply, then the shell's own
// native methods, then the core request entry. Requests run concurrently; nothing is locked
// across one but the write permit, which only counts it as a writer of the app-data gate.
//
// The updater's methods ("updater_…") go to the shell's updater first (without one they
// answer "unknown request: " and the name). A seam later work fills: the native methods
// hand every request on.

#include <optional>
#include <string>
#include <string_view>

#include "app/lib/state/shell.h"
#include "base/result.h"
#include "json/json_fwd.h"

namespace varnell_app_lib::router {

namespace core = varnell_core;

// The answer of a request: a JSON value (the page's promise resolves with it) or an error
// text (it is rejected with it).
using RequestAnswer = core::Result<core::json::Value>;

// The `request` command of the window `label`: its arguments must be an object with a text
// `method` ("invalid request arguments" otherwise); `params` defaults to {}.
RequestAnswer handle_request(const core::json::Value& arguments, std::string_view label,
                             state::Shell& shell);

// The command handler's refusal of any command but `subscribe` and `request`:
// "unknown command: " and its name.
std::string unknown_command_text(std::string_view name);

// The twelve steps, in order, for one request of the window `label`.
RequestAnswer dispatch_request(std::string_view method, const core::json::Value& params,
                               std::string_view label, state::Shell& shell);

// An engine command's file: `loadReplay` only with a path chosen in the open dialog or one
// whose resolved form lies inside the data directory, `trackExport` only with a path chosen
// in the save dialog; otherwise "file access denied: choose the file in the dialog".
std::optional<std::string> check_engine_command_paths(const core::json::Value& params,
                                                      state::Shell& shell);

// The `synced` event: {"t":"synced","d":{"what":WHAT,"game":G,"origin":O}}, `game` and
// `origin` copied from the params as they came (null when absent).
std::string synced_event_text(std::string_view what, const core::json::Value& params);

}  // namespace varnell_app_lib::router
