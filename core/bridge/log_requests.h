#pragma once

// The web interface's own log records: its warnings and errors reach the log file through
// the `log` request.

#include <cstddef>

#include "bridge/method_index.h"

namespace varnell_core::bridge {

inline constexpr std::string_view kUiLogTarget = "gt7::ui";
// Characters (code points, not bytes) of a message that go into the record.
inline constexpr std::size_t kMaxUiLogChars = 2'000;

// `message` (a string, else empty) cut to kMaxUiLogChars, logged with the target "gt7::ui"
// at error level for `level` "error", warning for "warn" and information for anything else
// (another text, another type, missing). Subject to the sink's filter; answers null either way.
Result<json::Value> log_request(const Request& request);

inline constexpr Method kLogMethods[] = {
    {"log", log_request},
};

}  // namespace varnell_core::bridge
