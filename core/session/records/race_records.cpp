#include "session/records/race_records.h"

#include <array>

#include "json/reader_helpers.h"
#include "json/record.h"
#include "model/standings_json.h"
#include "util/uuid.h"

namespace varnell_core::session::records {

namespace {

constexpr std::array<std::string_view, 6> kKindTexts = {
    "sessionStarted", "lapCompleted", "pitEntry", "pitExit", "pitInterrupted", "sessionEnded"};

constexpr std::array<std::string_view, 9> kEventKeys = {
    "id", "atMs", "kind", "lap", "lapId", "position", "durationMs", "stationaryMs", "complete"};
constexpr json::RecordShape kEventShape{"struct SessionEvent", kEventKeys,
                                        json::ArrayLength::Exact};

constexpr std::array<std::string_view, 6> kObservationKeys = {
    "observedAtMs", "position", "standings", "pitSignalAvailable", "isFinal", "provenance"};
constexpr json::RecordShape kObservationShape{"struct RaceObservation", kObservationKeys,
                                              json::ArrayLength::Exact};

constexpr std::array<std::string_view, 2> kUpdateKeys = {"events", "observation"};
constexpr json::RecordShape kUpdateShape{"struct RaceUpdate", kUpdateKeys,
                                         json::ArrayLength::Exact};

SessionEventKind read_kind(const json::Node& node) {
  return static_cast<SessionEventKind>(json::as_enum(node, kKindTexts));
}

}  // namespace

std::string_view session_event_kind_text(SessionEventKind kind) {
  return kKindTexts[static_cast<std::size_t>(kind)];
}

SessionEvent new_race_event(SessionEventKind kind, std::int64_t at_ms,
                            std::optional<std::int32_t> lap, std::optional<std::string> lap_id,
                            std::optional<std::uint32_t> position,
                            std::optional<double> duration_ms, std::optional<double> stationary_ms,
                            bool complete) {
  return SessionEvent{util::new_uuid_v4(), at_ms,         kind,    lap, std::move(lap_id), position,
                      duration_ms,         stationary_ms, complete};
}

void write_session_event(json::Writer& out, const SessionEvent& e) {
  out.begin_object();
  out.key("id").string(e.id);
  out.key("atMs").integer(e.atMs);
  out.key("kind").string(session_event_kind_text(e.kind));
  out.key("lap").optional(e.lap, &json::Writer::integer);
  out.key("lapId").optional(e.lapId, &json::Writer::string);
  out.key("position").optional(e.position, &json::Writer::integer);
  out.key("durationMs").optional_f64(e.durationMs);
  out.key("stationaryMs").optional_f64(e.stationaryMs);
  out.key("complete").boolean(e.complete);
  out.end_object();
}

void write_race_observation(json::Writer& out, const RaceObservation& o) {
  out.begin_object();
  out.key("observedAtMs").integer(o.observedAtMs);
  out.key("position").optional(o.position, &json::Writer::integer);
  out.key("standings");
  model::write_standings(out, o.standings);
  out.key("pitSignalAvailable").boolean(o.pitSignalAvailable);
  out.key("isFinal").boolean(o.isFinal);
  out.key("provenance").string(o.provenance);
  out.end_object();
}

void write_race_update(json::Writer& out, const RaceUpdate& u) {
  out.begin_object();
  out.key("events").array(u.events, write_session_event);
  out.key("observation").optional(u.observation, write_race_observation);
  out.end_object();
}

std::string session_event_json(const SessionEvent& event) {
  return json::written_text(event, write_session_event);
}

std::string race_observation_json(const RaceObservation& observation) {
  return json::written_text(observation, write_race_observation);
}

std::string race_update_json(const RaceUpdate& update) {
  return json::written_text(update, write_race_update);
}

SessionEvent read_session_event(const json::Node& node) {
  const json::Record r(node, kEventShape);
  SessionEvent e;
  r.read(0, e.id, json::as_string);
  r.read(1, e.atMs, json::as_i64);
  r.read(2, e.kind, read_kind);
  r.read(3, e.lap, json::optional_of(json::as_i32));
  r.read(4, e.lapId, json::optional_of(json::as_string));
  r.read(5, e.position, json::optional_of(json::as_u32));
  r.read(6, e.durationMs, json::optional_of(json::as_f64));
  r.read(7, e.stationaryMs, json::optional_of(json::as_f64));
  r.read(8, e.complete, json::as_bool);
  r.require({0, 1, 2, 8});
  return e;
}

RaceObservation read_race_observation(const json::Node& node) {
  const json::Record r(node, kObservationShape);
  RaceObservation o;
  r.read(0, o.observedAtMs, json::as_i64);
  r.read(1, o.position, json::optional_of(json::as_u32));
  r.read(2, o.standings, [](const json::Node& n) { return model::read_car_standings(n); });
  r.read(3, o.pitSignalAvailable, json::as_bool);
  r.read(4, o.isFinal, json::as_bool);
  r.read(5, o.provenance, json::as_string);
  r.require({0, 2, 3, 4, 5});
  return o;
}

RaceUpdate read_race_update(const json::Node& node) {
  const json::Record r(node, kUpdateShape);
  RaceUpdate u;
  r.read(0, u.events, [](const json::Node& n) { return json::as_array(n, read_session_event); });
  r.read(1, u.observation, json::optional_of(read_race_observation));
  r.require({0});
  return u;
}

Result<SessionEvent, json::Error> parse_session_event(std::string_view text) {
  return json::read_text(text, read_session_event);
}

Result<RaceObservation, json::Error> parse_race_observation(std::string_view text) {
  return json::read_text(text, read_race_observation);
}

Result<RaceUpdate, json::Error> parse_race_update(std::string_view text) {
  return json::read_text(text, read_race_update);
}

}  // namespace varnell_core::session::records
