#pragma once
// The setup A/B comparison requests of the comparison family: the candidate sessions of a
// game, and two sessions compared. Each reads its parameters first, then opens its own
// connection (on_request_database) and drops it before it writes the answer; nothing is
// written to the database.
#include "bridge/method_index.h"

namespace varnell_core::bridge {

// A SetupCompareQuery (read strictly): the comparison report.
Result<json::Value> setup_compare_request(const Request& request);
// `game`, read here rather than as the request's game: "game is required" without it, the
// JSON reader's unknown-variant text for a value that is no game id. {"sessions",
// "truncated"}.
Result<json::Value> setup_comparison_sessions_request(const Request& request);

}  // namespace varnell_core::bridge
