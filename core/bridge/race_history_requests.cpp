#include "bridge/race_history_requests.h"

#include <cstdint>
#include <optional>
#include <string>

#include "bridge/params.h"
#include "model/car_standing.h"
#include "session/records/race_records.h"
#include "storage/db/session_database.h"

namespace varnell_core::bridge {

namespace {

using model::CarStanding;
using session::records::RaceObservation;
using session::records::SessionEvent;

constexpr std::int64_t kDefaultLimit = 100;
constexpr const char* kBadLimit = "limit must be an integer between 1 and 500";

template <class T>
json::Value optional_value(const std::optional<T>& v) {
  return v ? json::Value(*v) : json::Value(nullptr);
}

json::Value optional_number(const std::optional<double>& v) {
  return v ? json::number(*v) : json::Value(nullptr);
}

// Present: the shortest 32-bit form (null when not finite); absent: the key is left out.
void put_f32(json::Value& out, const char* key, const std::optional<float>& v) {
  if (v) out[key] = json::number(json::f32_value(*v));
}

json::Value standing_value(const CarStanding& c) {
  json::Value v = json::Value::object();
  v["position"] = c.position;
  v["name"] = c.name;
  v["team"] = optional_value(c.team);
  v["number"] = optional_value(c.number);
  v["class"] = optional_value(c.car_class);
  v["classPosition"] = optional_value(c.class_position);
  v["laps"] = optional_value(c.laps);
  v["lastLapMs"] = optional_number(c.last_lap_ms);
  v["bestLapMs"] = optional_number(c.best_lap_ms);
  v["gapMs"] = optional_number(c.gap_ms);
  v["lapsDown"] = optional_value(c.laps_down);
  v["intervalMs"] = optional_number(c.interval_ms);
  v["inPit"] = c.in_pit;
  v["pitStops"] = optional_value(c.pit_stops);
  v["tyre"] = optional_value(c.tyre);
  v["tyreAgeLaps"] = optional_value(c.tyre_age_laps);
  v["out"] = c.out;
  v["player"] = c.player;
  put_f32(v, "lapFraction", c.lap_fraction);
  put_f32(v, "x", c.x);
  put_f32(v, "z", c.z);
  return v;
}

json::Value event_value(const SessionEvent& e) {
  json::Value v = json::Value::object();
  v["id"] = e.id;
  v["atMs"] = e.atMs;
  v["kind"] = std::string(session::records::session_event_kind_text(e.kind));
  v["lap"] = optional_value(e.lap);
  v["lapId"] = optional_value(e.lapId);
  v["position"] = optional_value(e.position);
  v["durationMs"] = optional_number(e.durationMs);
  v["stationaryMs"] = optional_number(e.stationaryMs);
  v["complete"] = e.complete;
  return v;
}

json::Value observation_value(const RaceObservation& o) {
  json::Value standings = json::Value::array();
  for (const CarStanding& c : o.standings) standings.push_back(standing_value(c));
  json::Value v = json::Value::object();
  v["observedAtMs"] = o.observedAtMs;
  v["position"] = optional_value(o.position);
  v["standings"] = std::move(standings);
  v["pitSignalAvailable"] = o.pitSignalAvailable;
  v["isFinal"] = o.isFinal;
  v["provenance"] = o.provenance;
  return v;
}

// Missing: 100; a JSON integer from 1 to 500; anything else (null, a float, a text) fails.
Result<std::uint32_t> limit_param(const json::Value& params) {
  const json::Value* limit = param(params, "limit");
  if (limit == nullptr) return static_cast<std::uint32_t>(kDefaultLimit);
  // A tree built in code holds non-negative integers as signed, a parsed one as unsigned.
  if (limit->is_number_unsigned()) {
    const auto n = limit->get<std::uint64_t>();
    if (n >= 1 && n <= storage::race::kMaxRaceHistoryEvents) return static_cast<std::uint32_t>(n);
  } else if (limit->is_number_integer()) {
    const auto n = limit->get<std::int64_t>();
    if (n >= 1 && n <= storage::race::kMaxRaceHistoryEvents) return static_cast<std::uint32_t>(n);
  }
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
  auto session_id = required_text_param(request.params, "sessionId");
  if (!session_id) return fail(std::move(session_id).error());
  auto limit = limit_param(request.params);
  if (!limit) return fail(std::move(limit).error());
  auto db = storage::db::open_database_in(request.data_dir);
  if (!db) return fail(std::move(db).error());
  auto history = storage::race::read_race_history(*db, *session_id, *limit);
  if (!history) return fail(std::move(history).error());
  return race_history_value(*history);
}

}  // namespace varnell_core::bridge
