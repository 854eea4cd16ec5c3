#pragma once

// The file methods of the shell's native requests: dialogs, reading and writing the chosen
// files and importing recordings. Source files only (app/lib/runtime/task.h).

#include <string>

#include "app/lib/runtime/task.h"
#include "app/lib/state/shell.h"
#include "bridge/bridge.h"
#include "json/json_fwd.h"

namespace varnell_app::native::files {

// Answers the file methods; not handled for every other name.
varnell_app::lib::runtime::Task<varnell_core::bridge::BridgeOutcome> files_dispatch(
    varnell_app::lib::runtime::Runtime& runtime, varnell_app::lib::state::Shell& shell,
    const std::string& method, const varnell_core::json::Value& params);

}  // namespace varnell_app::native::files
