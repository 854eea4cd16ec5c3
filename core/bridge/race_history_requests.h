#pragma once

// Race history requests: the race events and the last race observation of a stored
// session, as the Sessions page shows them (timeline, pit visits, last standings).

#include "bridge/method_index.h"
#include "json/json.h"
#include "storage/race/race_events.h"

namespace varnell_core::bridge {

// `sessionId` (required text), `limit` (missing: 100; else a JSON integer 1..500, or "limit
// must be an integer between 1 and 500"); then the database. Answers
// {"events":[...],"observation":{...}|null,"totalEvents":N}.
Result<json::Value> session_race_history_request(const Request& request);

// The answer as a value tree: the events, the observation and its standings in their one
// JSON form (session/records, model/standings_json) read back, so that every object's keys
// come in byte order. Absent values are null except a standing's absent `lapFraction`, `x`
// and `z`, which are left out as in the stored text; those three print in their shortest
// 32-bit form.
Result<json::Value> race_history_value(const storage::race::RaceHistory& history);

inline constexpr Method kRaceHistoryMethods[] = {
    {"session_race_history", session_race_history_request},
};

}  // namespace varnell_core::bridge
