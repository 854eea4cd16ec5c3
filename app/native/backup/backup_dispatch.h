#pragma once

// The backup requests of the shell's native methods: `backup_export`, `backup_preview`,
// `backup_restore` and `backup_discard`, each a data operation (begin_data_operation before
// its work, the DataOperation dropped after it). Source files only: the answer is a task of
// the shell's runtime (app/lib/runtime/task.h).

#include <string>

#include "app/lib/runtime/task.h"
#include "app/lib/state/shell.h"
#include "bridge/bridge.h"
#include "json/json_fwd.h"

namespace varnell_app::native::backup {

// The least form: not handled for every name, so the router goes on to the core and its
// "unknown request: " until the backup requests are built here.
varnell_app_lib::runtime::Task<varnell_core::bridge::BridgeOutcome> backup_dispatch(
    varnell_app_lib::runtime::Runtime& runtime, varnell_app_lib::state::Shell& shell,
    const std::string& method, const varnell_core::json::Value& params);

}  // namespace varnell_app::native::backup
