#include "session/records/session_snapshot.h"

#include "json/json.h"
#include "track/geometry/track_record.h"

namespace varnell_core::session::records {

namespace {

void write_times(json::Writer& out, const std::vector<std::optional<double>>& times) {
  out.begin_array();
  for (const auto& t : times) out.optional_f64(t);
  out.end_array();
}

}  // namespace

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

std::string session_snapshot_json(const SessionSnapshot& snap) {
  json::Writer out;
  write_session_snapshot(out, snap);
  return out.take();
}

void write_session_snapshot(json::Writer& out, const SessionSnapshot& snap) {
  out.begin_object();
  out.key("version").uinteger(snap.version);
  out.key("sessionId").string(snap.sessionId);
  out.key("state").string(session_state_text(snap.state));
  out.key("laps").begin_array();
  for (const LapSummary& lap : snap.laps) write_lap_summary(out, lap);
  out.end_array();

  out.key("reference");
  if (const auto& r = snap.reference) {
    out.begin_object();
    out.key("lapId").optional(r->lapId, &json::Writer::string);
    out.key("lap").integer(r->lap);
    out.key("timeMs").f64(r->timeMs);
    out.key("mode").string(model::reference_mode_text(r->mode));
    out.key("source").string(r->gameDistance ? "gameDistance" : "geometry");
    out.end_object();
  } else {
    out.null();
  }

  out.key("referenceTrace").begin_array();
  for (const ReferenceTracePoint& p : snap.referenceTrace) {
    out.begin_object();
    out.key("x").f32(p.x);
    out.key("z").f32(p.z);
    out.key("speed").f32(p.speed);
    out.key("throttle").integer(p.throttle);
    out.key("brake").integer(p.brake);
    out.key("gear").integer(p.gear);
    out.key("t").f32(p.t);
    out.end_object();
  }
  out.end_array();

  const SnapshotTrack& t = snap.track;
  out.key("track").begin_object();
  out.key("id").optional(t.id, &json::Writer::string);
  out.key("name").string(t.name);
  out.key("learning").boolean(t.learning);
  out.key("probable").boolean(t.probable);
  out.key("points").array(t.points, track::geometry::write_point);
  out.key("lengthM").f64(t.lengthM);
  out.key("sectors").array(t.sectors, &json::Writer::f64);
  out.end_object();

  const SectorSnapshot& sec = snap.sectors;
  out.key("sectors").begin_object();
  out.key("boundaries").array(sec.boundaries, &json::Writer::f64);
  out.key("best");
  write_times(out, sec.best);
  out.key("last");
  write_times(out, sec.last);
  out.key("reference");
  write_times(out, sec.reference);
  out.key("currentIndex").uinteger(sec.currentIndex);
  out.end_object();

  out.key("bestLap").optional(snap.bestLap, &json::Writer::integer);
  out.end_object();
}

}  // namespace varnell_core::session::records
