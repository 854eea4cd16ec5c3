#include "bridge/race_history_requests.h"

#include <cstdint>

#include "bridge/params.h"
#include "bridge/request.h"
#include "bridge/request_database.h"
#include "json/json.h"
#include "session/records/race_records.h"
#include "storage/db/session_database.h"
#include "storage/race/race_events.h"

namespace varnell_core::bridge {

namespace {

using session::records::SessionEvent;

constexpr std::int64_t kDefaultLimit = 100;
constexpr const char* kBadLimit = "limit must be an integer between 1 and 500";

// Missing: 100; a JSON integer from 1 to 500; anything else (null, a float, a text) fails.
Result<std::uint32_t> history_limit_param(const json::Value& params) {
  if (param(params, "limit") == nullptr) return static_cast<std::uint32_t>(kDefaultLimit);
  const auto n = optional_int_param(params, "limit");
  if (n && *n >= 1 && *n <= storage::race::kMaxRaceHistoryEvents)
    return static_cast<std::uint32_t>(*n);
  return fail(kBadLimit);
}

// The answer as a value tree: the events, the observation and its standings in their one
// JSON form (session/records, model/standings_json) read back, so that every object's keys
// come in byte order. Absent values are null except a standing's absent `lapFraction`, `x`
// and `z`, which are left out as in the stored text; those three print in their shortest
// 32-bit form.
Result<json::Value> race_history_value(const storage::race::RaceHistory& history) {
  json::Writer out;
  out.begin_object();
  out.key("events").begin_array();
  for (const SessionEvent& e : history.events) session::records::write_session_event(out, e);
  out.end_array();
  out.key("totalEvents").uinteger(history.total_events);
  out.key("observation");
  history.observation ? session::records::write_race_observation(out, *history.observation)
                      : void(out.null());
  out.end_object();
  return json::with_text_error(json::parse(out.text()));
}

// `sessionId` (required text), `limit` (missing: 100; else a JSON integer 1..500, or "limit
// must be an integer between 1 and 500"); then the database. Answers
// {"events":[...],"observation":{...}|null,"totalEvents":N}.
Result<json::Value> session_race_history_request(const Request& request) {
  VARNELL_ASSIGN_OR_RETURN(auto session_id, required_text_param(request.params, "sessionId"));
  VARNELL_ASSIGN_OR_RETURN(auto limit, history_limit_param(request.params));
  return answer_from_database(
      request.data_dir,
      [&](auto& database) { return storage::race::read_race_history(database, session_id, limit); },
      race_history_value);
}

constexpr Method kRaceHistoryMethods[] = {
    {"session_race_history", session_race_history_request, kEngineer},
};

}  // namespace

std::span<const Method> race_history_methods() { return kRaceHistoryMethods; }

}  // namespace varnell_core::bridge
