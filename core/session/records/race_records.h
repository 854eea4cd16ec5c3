#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "json/json_fwd.h"
#include "model/car_standing.h"

// What the race event tracker reports: moments of a session, observations of the race, and
// the update of one tracker call, each with its one compact JSON form (the writer's journal,
// `session_events.data`, `session_observations.data`, backups). Pure functions; any thread.
namespace varnell_core::session::records {

enum class SessionEventKind : std::uint8_t {
  SessionStarted,
  LapCompleted,
  PitEntry,
  PitExit,
  PitInterrupted,  // an open pit visit ended without a usable exit
  SessionEnded,
};

// "sessionStarted", "lapCompleted", ...
std::string_view session_event_kind_text(SessionEventKind kind);

// Members keep their JSON keys. Times in ms: `atMs` wall-clock Unix, durations measured.
struct SessionEvent {
  std::string id;  // UUID v4, drawn by new_race_event
  std::int64_t atMs = 0;
  SessionEventKind kind = SessionEventKind::SessionStarted;
  std::optional<std::int32_t> lap;
  std::optional<std::string> lapId;  // the completed lap's summary id
  std::optional<std::uint32_t> position;
  std::optional<double> durationMs;    // a pit visit's length
  std::optional<double> stationaryMs;  // standing still during a pit visit
  bool complete = false;               // false for a pit entry and an interrupted pit visit

  bool operator==(const SessionEvent&) const = default;
};

struct RaceObservation {
  std::int64_t observedAtMs = 0;          // wall-clock Unix ms
  std::optional<std::uint32_t> position;  // the player's, 1-1000 when set
  std::vector<model::CarStanding> standings;
  bool pitSignalAvailable = false;
  bool isFinal = false;  // always false: observed positions, never an official result
  std::string provenance;

  bool operator==(const RaceObservation&) const = default;
};

// The provenance the tracker and the store set.
inline constexpr std::string_view kNormalizedTelemetry = "normalizedTelemetry";

struct RaceUpdate {
  std::vector<SessionEvent> events;  // in the order they happened
  std::optional<RaceObservation> observation;

  bool empty() const { return events.empty() && !observation; }
  bool operator==(const RaceUpdate&) const = default;
};

// A new event with a freshly drawn UUID v4 id.
SessionEvent new_race_event(SessionEventKind kind, std::int64_t at_ms,
                            std::optional<std::int32_t> lap, std::optional<std::string> lap_id,
                            std::optional<std::uint32_t> position,
                            std::optional<double> duration_ms, std::optional<double> stationary_ms,
                            bool complete);

// Compact texts, keys in declaration order, none left out (absent and non-finite as null).
std::string session_event_json(const SessionEvent& event);
std::string race_observation_json(const RaceObservation& observation);
std::string race_update_json(const RaceUpdate& update);
void write_session_event(json::Writer& out, const SessionEvent& event);
void write_race_observation(json::Writer& out, const RaceObservation& observation);
void write_race_update(json::Writer& out, const RaceUpdate& update);

// Readers of the object form (unknown keys skipped, a repeated key refused) or of the array
// form with exactly as many values as fields. The node readers throw json::ReadError; the
// text readers take the whole text (only white space may follow).
SessionEvent read_session_event(const json::Node& node);
RaceObservation read_race_observation(const json::Node& node);
RaceUpdate read_race_update(const json::Node& node);
Result<SessionEvent, json::Error> parse_session_event(std::string_view text);
Result<RaceObservation, json::Error> parse_race_observation(std::string_view text);
Result<RaceUpdate, json::Error> parse_race_update(std::string_view text);

}  // namespace varnell_core::session::records
