/*
 * Writes the snapshot of a live session as one JSON object. Small write-only tables describe the
 * reference, a trace point, the track and the sectors, and the snapshot's table at the end puts
 * them together with the lap list. The text function fills a fresh writer through the writing
 * function, which can also append the snapshot to a larger document. There is no reader here, so
 * the tables need no rules for missing or unknown keys.
 */
#include "session/records/session_snapshot.h"

#include "json/record_form.h"
#include "track/geometry/track_record.h"

namespace varnell_core::session::records {

// The switch has no default, which lets a compiler warn when a new state is left without a text.
// The return after it covers a value outside the enumerators, which then reads as waiting.
std::string_view session_state_text(SessionState state) {
  switch (state) {
    case SessionState::Waiting: return "WAITING";
    case SessionState::Loading: return "LOADING";
    case SessionState::Paused: return "PAUSED";
    case SessionState::OnTrack: return "ON_TRACK";
    case SessionState::LapRunning: return "LAP_RUNNING";
  }
  return "WAITING";
}

namespace {

// The key `source` comes from the boolean `gameDistance`: true is written as "gameDistance" and
// false as "geometry", so the JSON holds a word where the struct holds a flag.
constexpr json::WriteForm kReferenceForm{
    json::put("lapId", &SnapshotReference::lapId), json::put("lap", &SnapshotReference::lap),
    json::put("timeMs", &SnapshotReference::timeMs),
    json::put("mode", &SnapshotReference::mode, json::text_of(model::reference_mode_text)),
    json::put("source", &SnapshotReference::gameDistance, json::text_of([](bool game_distance) {
                return game_distance ? "gameDistance" : "geometry";
              }))};

constexpr json::WriteForm kTracePointForm{json::put("x", &ReferenceTracePoint::x),
                                          json::put("z", &ReferenceTracePoint::z),
                                          json::put("speed", &ReferenceTracePoint::speed),
                                          json::put("throttle", &ReferenceTracePoint::throttle),
                                          json::put("brake", &ReferenceTracePoint::brake),
                                          json::put("gear", &ReferenceTracePoint::gear),
                                          json::put("t", &ReferenceTracePoint::t)};

// Points go through the track geometry's own point writer, so a change to that writer also changes
// the snapshot.
constexpr json::WriteForm kTrackForm{
    json::put("id", &SnapshotTrack::id),
    json::put("name", &SnapshotTrack::name),
    json::put("learning", &SnapshotTrack::learning),
    json::put("probable", &SnapshotTrack::probable),
    json::put("points", &SnapshotTrack::points, json::array_of(track::geometry::write_point)),
    json::put("lengthM", &SnapshotTrack::lengthM),
    json::put("sectors", &SnapshotTrack::sectors)};

constexpr json::WriteForm kSectorsForm{
    json::put("boundaries", &SectorSnapshot::boundaries), json::put("best", &SectorSnapshot::best),
    json::put("last", &SectorSnapshot::last), json::put("reference", &SectorSnapshot::reference),
    json::put("currentIndex", &SectorSnapshot::currentIndex)};

// The nested tables must be defined above this one, because it takes them as constant
// initializers. Laps use the lap summary's writer, so a lap looks the same here as in a
// lap-completed notice, including null for a time that is not finite.
constexpr json::WriteForm kSnapshotForm{
    json::put("version", &SessionSnapshot::version),
    json::put("sessionId", &SessionSnapshot::sessionId),
    json::put("state", &SessionSnapshot::state, json::text_of(session_state_text)),
    json::put("laps", &SessionSnapshot::laps, json::array_of(write_lap_summary)),
    json::put("reference", &SessionSnapshot::reference, kReferenceForm),
    json::put("referenceTrace", &SessionSnapshot::referenceTrace, json::array_of(kTracePointForm)),
    json::put("track", &SessionSnapshot::track, kTrackForm),
    json::put("sectors", &SessionSnapshot::sectors, kSectorsForm),
    json::put("bestLap", &SessionSnapshot::bestLap)};

}  // namespace

std::string session_snapshot_json(const SessionSnapshot& snap) {
  json::Writer out;
  write_session_snapshot(out, snap);
  return out.take();
}

// Begins and ends the object itself, so the caller only has to have the writer at a place where a
// value may come.
void write_session_snapshot(json::Writer& out, const SessionSnapshot& snap) {
  kSnapshotForm.write(out, snap);
}

}  // namespace varnell_core::session::records
