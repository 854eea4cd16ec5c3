#pragma once

// Lap requests: the stored data of laps in "gt7.db". Each request opens its own connection
// (on_request_database), reads one stored-lap operation and drops the connection; nothing is
// written. `sessionId` is a text parameter: a missing one matches no session.

#include "bridge/method_index.h"

namespace varnell_core::bridge {

// The session's lap summaries in storage order (the summary's own value form); [] for an
// unknown session.
Result<json::Value> list_laps_request(const Request& request);
// The chosen lap's samples (snake_case objects, floats widened), or null without a lap or
// readable samples. Lap selection: `lap` (an integer, low 32 bits; 0 otherwise), `timeMs`
// (any number), `lapId` (a string, used unchanged).
Result<json::Value> lap_samples_request(const Request& request);
// The chosen lap's trace ({hz, t, channels}), or null.
Result<json::Value> lap_trace_request(const Request& request);
// Every stored analysis of the session in storage order.
Result<json::Value> lap_analyses_request(const Request& request);

inline constexpr Method kLapMethods[] = {
    {"list_laps", list_laps_request},
    {"lap_samples", lap_samples_request},
    {"lap_trace", lap_trace_request},
    {"lap_analyses", lap_analyses_request},
};

}  // namespace varnell_core::bridge
