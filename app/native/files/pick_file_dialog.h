#pragma once

// The shell's one way to ask the user for a file. Source files only: the answer is a task of
// the shell's runtime (app/lib/runtime/task.h).

#include <optional>
#include <string>

#include "app/lib/runtime/task.h"
#include "app/lib/state/shell.h"
#include "json/json_fwd.h"

namespace varnell_app::native::files {

// The dialog's settings read from request params: `filterName` (a text, else "File"), `ext`
// (1 to 12 ASCII letters or digits, else "json") and, for a save dialog, `defaultName` (a
// non-empty text, else none).
varnell_app::lib::state::DialogRequest read_dialog_options(const varnell_core::json::Value& options,
                                                           bool save);

// Shows the open (one file) or save dialog on the blocking pool and waits for it without
// holding the worker; the chosen location, or none when the user cancelled, the shell has no
// dialogs or the dialog's job failed. Records nothing in the shell's chosen paths.
varnell_app::lib::runtime::Task<std::optional<std::string>> pick_file_dialog(
    varnell_app::lib::runtime::Runtime& runtime, varnell_app::lib::state::Shell& shell,
    const varnell_core::json::Value& options, bool save);

}  // namespace varnell_app::native::files
