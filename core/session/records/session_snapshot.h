#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_fwd.h"
#include "model/engine_settings.h"
#include "session/records/lap_summary.h"
#include "track/geometry/track_line.h"

// The live session as the user interface sees it: the payload of the engine's session event,
// and its one JSON form. A self-contained copy; any thread.
namespace varnell_core::session::records {

// Published as the number of the session.state channel.
enum class SessionState : std::uint8_t {
  Waiting = 0,
  Loading = 1,
  Paused = 2,
  OnTrack = 3,
  LapRunning = 4
};

// "WAITING", "LOADING", "PAUSED", "ON_TRACK", "LAP_RUNNING".
std::string_view session_state_text(SessionState state);

// One point of the reference trace shown with the reference (every 3 m of lap distance).
struct ReferenceTracePoint {
  float x = 0;      // m
  float z = 0;      // m
  float speed = 0;  // m/s
  float t = 0;      // elapsed ms in the reference lap
  std::uint8_t throttle = 0;
  std::uint8_t brake = 0;
  std::uint8_t gear = 0;
};

// Copies of what the session snapshot shows of the sectors.
struct SectorSnapshot {
  std::vector<double> boundaries;
  std::vector<std::optional<double>> best;  // ms, one per sector
  std::vector<std::optional<double>> last;
  std::vector<std::optional<double>> reference;
  std::size_t currentIndex = 0;
};

struct SnapshotReference {
  std::optional<std::string> lapId;
  std::int32_t lap = 0;
  double timeMs = 0;
  model::ReferenceMode mode = model::ReferenceMode::Best;
  bool gameDistance = false;  // source: a timing curve by lap fraction, else the path only
};

struct SnapshotTrack {
  std::optional<std::string> id;  // none while no track is identified
  std::string name;
  bool learning = true;
  bool probable = false;
  std::vector<track::geometry::Point> points;
  double lengthM = 0;
  std::vector<double> sectors;  // the session's current boundaries
};

// Members in the order of the JSON keys.
struct SessionSnapshot {
  std::uint64_t version = 0;  // the session's change counter
  std::string sessionId;
  SessionState state = SessionState::Waiting;
  std::vector<LapSummary> laps;
  std::optional<SnapshotReference> reference;
  std::vector<ReferenceTracePoint> referenceTrace;
  SnapshotTrack track;
  SectorSnapshot sectors;
  std::optional<std::int32_t> bestLap;  // number of the fastest valid lap (earlier on a tie)
};

// The compact JSON text, keys in member order; floats in shortest form (the reference trace's
// in their 32-bit form), non-finite ones null.
std::string session_snapshot_json(const SessionSnapshot& snapshot);
// The same written as the next value of `out`.
void write_session_snapshot(json::Writer& out, const SessionSnapshot& snapshot);

}  // namespace varnell_core::session::records
