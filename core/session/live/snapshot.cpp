/*
 * Builds a SessionSnapshot from a live session by copying lap summaries, reference, track, sectors
 * and best lap. The version is the session's change counter, so a reader can tell whether anything
 * it counts has changed.
 */
#include "session/live/snapshot.h"

#include <compare>

#include "track/geometry/track_record.h"

namespace varnell_core::session::live {

namespace {

// Gives the number of the fastest valid lap, or nothing without one. Only a strictly smaller time
// replaces the best, so of two equal laps the earlier in the list stays.
std::optional<std::int32_t> best_lap(const std::vector<LapRecord>& laps) {
  const LapSummary* best = nullptr;
  for (const LapRecord& r : laps)
    if (r.summary.valid && (!best || std::strong_order(r.summary.timeMs, best->timeMs) < 0))
      best = &r.summary;
  if (!best) return std::nullopt;
  return best->number;
}

// Without an identified track only the name and the sector boundaries are filled; the other fields
// keep their defaults.
SnapshotTrack snapshot_track(const LiveSession& s) {
  SnapshotTrack t;
  if (const track::geometry::TrackRecord* track = s.identified_track()) {
    t.id = track->id;
    t.name = track->name;
    t.learning = false;
    t.probable = s.probable();
    t.points = track->points;
    t.lengthM = track->lengthM;
  } else {
    t.name = std::string(track::geometry::kUnknownTrackName);
  }
  t.sectors = s.sector_tracker.boundaries();
  return t;
}

}  // namespace

SessionSnapshot live_session_snapshot(const LiveSession& s) {
  SessionSnapshot out;
  out.version = s.change_counter;
  out.sessionId = s.session_id;
  out.state = s.state;
  out.laps.reserve(s.laps.size());
  for (const LapRecord& r : s.laps) out.laps.push_back(r.summary);
  if (const auto& lap = s.reference.lap)
    out.reference = SnapshotReference{s.reference.lap_id, lap->lap, lap->time_ms, s.reference_mode,
                                      lap->curve.has_value()};
  out.referenceTrace = s.reference.trace;
  out.track = snapshot_track(s);
  out.sectors = s.sector_tracker.sector_snapshot();
  out.bestLap = best_lap(s.laps);
  return out;
}

}  // namespace varnell_core::session::live
