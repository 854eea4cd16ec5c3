#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/json_fwd.h"
#include "session/live/live_session.h"

// The live session as the user interface sees it: the payload of the engine's session event.
namespace varnell_core::session::live {

struct SnapshotReference {
  std::optional<std::string> lapId;
  std::int32_t lap = 0;
  double timeMs = 0;
  ReferenceMode mode = ReferenceMode::Best;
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

// A self-contained copy; members in the order of the JSON keys.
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

// Copies the session; the session is not changed.
SessionSnapshot live_session_snapshot(const LiveSession& session);

// The compact JSON text, keys in member order; floats in shortest form (the reference trace's
// in their 32-bit form), non-finite ones null.
std::string session_snapshot_json(const SessionSnapshot& snapshot);
// The same written as the next value of `out`.
void write_session_snapshot(json::Writer& out, const SessionSnapshot& snapshot);

}  // namespace varnell_core::session::live
