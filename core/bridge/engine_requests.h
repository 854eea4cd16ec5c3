#pragma once
// The engine's request: a command in its JSON form, parsed on the caller's thread and handed
// to the caller's command sink. What the command then does comes back as engine events.
#include "bridge/method_index.h"

namespace varnell_core::bridge {

// `cmd` (missing counts as null) read as an engine command: handed by value to the command
// sink (an empty sink discards it) and answered null; else "invalid command: " and the
// reader's message, and nothing reaches the sink.
Result<json::Value> engine_command_request(const Request& request);

inline constexpr Method kEngineMethods[] = {
    {"engine_command", engine_command_request},
};

}  // namespace varnell_core::bridge
