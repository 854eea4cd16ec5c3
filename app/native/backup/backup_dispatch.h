#pragma once

// The backup requests of the shell's native methods: `backup_export`, `backup_preview`,
// `backup_restore` and `backup_discard`. Each reads its parameters, asks for its dialog
// (export and preview), takes or discards a held preview, and waits for its job on the
// blocking pool; the answer is the job's, unchanged. Source files only: the answer is a task
// of the shell's runtime (app/lib/runtime/task.h).

#include <string>

#include "app/lib/runtime/task.h"
#include "app/lib/state/shell.h"
#include "bridge/bridge.h"
#include "json/json_fwd.h"

namespace varnell_app::native::backup {

// Not handled for any other name (compared byte for byte); "backup unavailable while
// following a driver" for all four while the app follows a driver, before anything is read;
// the reading error's text, with no dialog shown; a cancelled dialog answers {"saved":false}
// (export) or null (preview); `backup_discard` answers null. Never blocks the worker and
// holds no lock while it waits.
varnell_app::lib::runtime::Task<varnell_core::bridge::BridgeOutcome> backup_dispatch(
    varnell_app::lib::runtime::Runtime& runtime, varnell_app::lib::state::Shell& shell,
    const std::string& method, const varnell_core::json::Value& params);

}  // namespace varnell_app::native::backup
