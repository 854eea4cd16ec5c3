/*
 * Builds race events and converts events, observations and whole updates between their structs and
 * JSON. Three field tables do the work, and the update's table nests the other two, so an event
 * has the same form alone as inside an update. Text output runs through the write functions, and
 * the parse functions run through the node readers, so a change to a table reaches every path at
 * once. New events come from a separate factory that draws their id.
 */
#include "session/records/race_records.h"

#include <array>

#include "json/reader_helpers.h"
#include "json/record_form.h"
#include "model/standings_json.h"
#include "util/uuid.h"

namespace varnell_core::session::records {

namespace {

// The order must match the enumerators of SessionEventKind, because the index is the enum value in
// both directions: "pitExit" stands at index 3 and PitExit has the value 3. A new kind needs its
// text at the same place and a larger array size, or the lookup would run past the end.
constexpr std::array<std::string_view, 6> kKindTexts = {
    "sessionStarted", "lapCompleted", "pitEntry", "pitExit", "pitInterrupted", "sessionEnded"};

SessionEventKind read_kind(const json::Node& node) {
  return static_cast<SessionEventKind>(json::as_enum(node, kKindTexts));
}

std::string_view kind_text(SessionEventKind kind) {
  return kKindTexts[static_cast<std::size_t>(kind)];
}

// Race records are read as they were written: an array form holds every value.
constexpr json::RecordRules kRaceRules{json::ArrayLength::Exact, json::UnknownKeys::Skip};

// In the array form an event needs all nine values, with null holding the place of an absent lap,
// position or duration. In the object form those keys may be missing, but `complete` may not, so
// an unfinished pit visit has to say false outright.
constexpr json::RecordForm kEventForm{
    "struct SessionEvent",
    kRaceRules,
    json::required("id", &SessionEvent::id, json::as_string),
    json::required("atMs", &SessionEvent::atMs, json::as_i64),
    json::required("kind", &SessionEvent::kind, read_kind, json::text_of(kind_text)),
    json::field("lap", &SessionEvent::lap, json::optional_of(json::as_i32)),
    json::field("lapId", &SessionEvent::lapId, json::optional_of(json::as_string)),
    json::field("position", &SessionEvent::position, json::optional_of(json::as_u32)),
    json::field("durationMs", &SessionEvent::durationMs, json::optional_of(json::as_f64)),
    json::field("stationaryMs", &SessionEvent::stationaryMs, json::optional_of(json::as_f64)),
    json::required("complete", &SessionEvent::complete, json::as_bool)};

std::vector<model::CarStanding> read_standings(const json::Node& node) {
  return model::read_car_standings(node);
}

// The reader takes `isFinal`, `provenance` and `position` as they stand in the text; the 1-1000
// range of a position is not checked here.
constexpr json::RecordForm kObservationForm{
    "struct RaceObservation",
    kRaceRules,
    json::required("observedAtMs", &RaceObservation::observedAtMs, json::as_i64),
    json::field("position", &RaceObservation::position, json::optional_of(json::as_u32)),
    json::required("standings", &RaceObservation::standings, read_standings,
                   model::write_standings),
    json::required("pitSignalAvailable", &RaceObservation::pitSignalAvailable, json::as_bool),
    json::required("isFinal", &RaceObservation::isFinal, json::as_bool),
    json::required("provenance", &RaceObservation::provenance, json::as_string)};

// The event form is passed twice because it serves as both the reader and the writer of a list
// element.
constexpr auto kEvents = json::list_of(kEventForm, kEventForm);

// An update without an observation is written with a null there, and the optional reader turns
// that null back into an absent value.
constexpr json::RecordForm kUpdateForm{
    "struct RaceUpdate", kRaceRules,
    json::required("events", &RaceUpdate::events, kEvents, kEvents),
    json::field("observation", &RaceUpdate::observation, json::optional_of(kObservationForm),
                kObservationForm)};

}  // namespace

std::string_view session_event_kind_text(SessionEventKind kind) { return kind_text(kind); }

// Two calls with equal arguments give events that compare unequal, since each draws its own id and
// the id takes part in the comparison. To store the same event again, copy it instead of making a
// new one.
SessionEvent new_race_event(SessionEventKind kind, std::int64_t at_ms,
                            std::optional<std::int32_t> lap, std::optional<std::string> lap_id,
                            std::optional<std::uint32_t> position,
                            std::optional<double> duration_ms, std::optional<double> stationary_ms,
                            bool complete) {
  // The values are matched to the members by position. Duration and stationary time have the same
  // type, so swapping them would still compile.
  return SessionEvent{util::new_uuid_v4(), at_ms,         kind,    lap, std::move(lap_id), position,
                      duration_ms,         stationary_ms, complete};
}

void write_session_event(json::Writer& out, const SessionEvent& e) { kEventForm.write(out, e); }

void write_race_observation(json::Writer& out, const RaceObservation& o) {
  kObservationForm.write(out, o);
}

void write_race_update(json::Writer& out, const RaceUpdate& u) { kUpdateForm.write(out, u); }

std::string session_event_json(const SessionEvent& event) {
  return json::written_text(event, write_session_event);
}

std::string race_observation_json(const RaceObservation& observation) {
  return json::written_text(observation, write_race_observation);
}

std::string race_update_json(const RaceUpdate& update) {
  return json::written_text(update, write_race_update);
}

// The form itself is the reader when called with a node. A failure leaves here as an exception,
// whereas the parse functions below report it in their Result.
SessionEvent read_session_event(const json::Node& node) { return kEventForm(node); }

RaceObservation read_race_observation(const json::Node& node) { return kObservationForm(node); }

RaceUpdate read_race_update(const json::Node& node) { return kUpdateForm(node); }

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
