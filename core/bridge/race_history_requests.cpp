#include "bridge/race_history_requests.h"

#include <cstdint>
#include <optional>
#include <string>

#include "bridge/params.h"
#include "bridge/request_database.h"
#include "json/optional.h"
#include "session/records/race_records.h"
#include "storage/db/session_database.h"

namespace varnell_core::bridge {

namespace {

using model::CarStanding;
using session::records::RaceObservation;
using session::records::SessionEvent;

constexpr std::int64_t kDefaultLimit = 100;
constexpr const char* kBadLimit = "limit must be an integer between 1 and 500";

// Present: the shortest 32-bit form (null when not finite); absent: the key is left out.
void put_f32(json::Value& out, const char* key, const std::optional<float>& v) {
  if (v) out[key] = json::number(json::f32_value(*v));
}

json::Value standing_value(const CarStanding& c) {
  json::Value v = json::Value::object();
  v["position"] = c.position;
  v["name"] = c.name;
  v["team"] = json::optional_value(c.team);
  v["number"] = json::optional_value(c.number);
  v["class"] = json::optional_value(c.class_);
  v["classPosition"] = json::optional_value(c.classPosition);
  v["laps"] = json::optional_value(c.laps);
  v["lastLapMs"] = json::optional_number(c.lastLapMs);
  v["bestLapMs"] = json::optional_number(c.bestLapMs);
  v["gapMs"] = json::optional_number(c.gapMs);
  v["lapsDown"] = json::optional_value(c.lapsDown);
  v["intervalMs"] = json::optional_number(c.intervalMs);
  v["inPit"] = c.inPit;
  v["pitStops"] = json::optional_value(c.pitStops);
  v["tyre"] = json::optional_value(c.tyre);
  v["tyreAgeLaps"] = json::optional_value(c.tyreAgeLaps);
  v["out"] = c.out;
  v["player"] = c.player;
  put_f32(v, "lapFraction", c.lapFraction);
  put_f32(v, "x", c.x);
  put_f32(v, "z", c.z);
  return v;
}

json::Value event_value(const SessionEvent& e) {
  json::Value v = json::Value::object();
  v["id"] = e.id;
  v["atMs"] = e.atMs;
  v["kind"] = std::string(session::records::session_event_kind_text(e.kind));
  v["lap"] = json::optional_value(e.lap);
  v["lapId"] = json::optional_value(e.lapId);
  v["position"] = json::optional_value(e.position);
  v["durationMs"] = json::optional_number(e.durationMs);
  v["stationaryMs"] = json::optional_number(e.stationaryMs);
  v["complete"] = e.complete;
  return v;
}

json::Value observation_value(const RaceObservation& o) {
  json::Value standings = json::Value::array();
  for (const CarStanding& c : o.standings) standings.push_back(standing_value(c));
  json::Value v = json::Value::object();
  v["observedAtMs"] = o.observedAtMs;
  v["position"] = json::optional_value(o.position);
  v["standings"] = std::move(standings);
  v["pitSignalAvailable"] = o.pitSignalAvailable;
  v["isFinal"] = o.isFinal;
  v["provenance"] = o.provenance;
  return v;
}

// Missing: 100; a JSON integer from 1 to 500; anything else (null, a float, a text) fails.
Result<std::uint32_t> history_limit_param(const json::Value& params) {
  if (param(params, "limit") == nullptr) return static_cast<std::uint32_t>(kDefaultLimit);
  const auto n = optional_int_param(params, "limit");
  if (n && *n >= 1 && *n <= storage::race::kMaxRaceHistoryEvents)
    return static_cast<std::uint32_t>(*n);
  return fail(kBadLimit);
}

}  // namespace

json::Value race_history_value(const storage::race::RaceHistory& history) {
  json::Value events = json::Value::array();
  for (const SessionEvent& e : history.events) events.push_back(event_value(e));
  json::Value v = json::Value::object();
  v["events"] = std::move(events);
  v["totalEvents"] = history.total_events;
  v["observation"] =
      history.observation ? observation_value(*history.observation) : json::Value(nullptr);
  return v;
}

Result<json::Value> session_race_history_request(const Request& request) {
  VARNELL_ASSIGN_OR_RETURN(auto session_id, required_text_param(request.params, "sessionId"));
  VARNELL_ASSIGN_OR_RETURN(auto limit, history_limit_param(request.params));
  return answer_from_database(
      request.data_dir,
      [&](auto& database) { return storage::race::read_race_history(database, session_id, limit); },
      race_history_value);
}

}  // namespace varnell_core::bridge
