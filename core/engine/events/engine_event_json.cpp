/*
 * Renders an event in one pass over a single json::Writer. engine_event_json opens the envelope,
 * names the kind from the index of the payload variant and visits the pointer, whose type selects
 * the write_payload overload. Frames, text channels, notices, track lists and engineer calls are
 * written here, while snapshots, status and standings go to the writers of their own modules. The
 * member names must agree with the tables in event_shapes.cpp, so a change to one needs the other.
 */
#include "engine/events/engine_event_json.h"

#include <exception>
#include <type_traits>

#include "json/record_form.h"
#include "model/restore_report_json.h"
#include "model/standings_json.h"
#include "session/records/lap_summary.h"
#include "track/geometry/track_record.h"

namespace varnell_core::engine::events {
namespace {

// A starting size only; a longer event makes the text grow.
constexpr std::size_t kStartBytes = 128;

void write_frame(json::Writer& out, const normalized::Frame& frame) {
  out.begin_object();
  out.key("seq").uinteger(frame.seq);
  out.key("t").f64(frame.t);
  out.key("cap").uinteger(frame.cap);
  out.key("source").uinteger(frame.source);
  out.key("v").begin_array();
  // A channel is known only by its position in the array, so a missing value must keep its place.
  for (double value : frame.v) out.f64(value);  // NaN is written null
  out.end_array();
  out.end_object();
}

void write_meta(json::Writer& out, const MetaChannels& meta) {
  out.begin_object();
  for (const auto& [id, text] : meta) out.key(id).string(text);
  out.end_object();
}

void write_notice(json::Writer& out, const Notice& notice) {
  out.begin_object();
  out.key("kind").string(notice_kind(notice));
  // The lambda is compiled once for each body type, and `if constexpr` drops the branches whose
  // fields that type lacks; a plain `if` would not compile. A new body type without a branch still
  // compiles, but only its kind is written.
  std::visit(
      [&out](const auto& n) {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, Notice::Maintenance>) {
          out.key("active").boolean(n.active);
        } else if constexpr (std::is_same_v<T, Notice::DataRestored>) {
          out.key("report");
          model::write_restore_report(out, n.report);
        } else if constexpr (std::is_same_v<T, Notice::Persistence>) {
          out.key("sessionId").string(n.sessionId);
          // An absent lapId is written as null and keeps its key, unlike the note of an engineer
          // call, which is left out.
          out.key("lapId").optional(n.lapId, &json::Writer::string);
          out.key("state").string(persistence_state_text(n.state));
          out.key("pending").uinteger(n.pending);
          out.key("detail").string(n.detail);
        } else if constexpr (std::is_same_v<T, Notice::Session>) {
          // The session notice writes a "kind" of its own, so it is nested under "notice" to keep
          // it apart from the outer one.
          out.key("notice");
          session::records::write_session_notice(out, n.notice);
        } else if constexpr (std::is_same_v<T, Notice::PacketDetected>) {
          out.key("packet").string(gt7::protocol::raw::packet_type_text(n.packet));
        } else if constexpr (std::is_same_v<T, Notice::PlayStationFound>) {
          out.key("ip").string(n.ip);
        } else if constexpr (std::is_same_v<T, Notice::GameDetected>) {
          out.key("game").string(model::game_id_str(n.game));
        } else if constexpr (std::is_same_v<T, Notice::SessionEnded>) {
          out.key("sessionId").string(n.sessionId);
          out.key("laps").uinteger(n.laps);
        } else if constexpr (std::is_same_v<T, Notice::RecordingStarted> ||
                             std::is_same_v<T, Notice::RecordingStopped>) {
          out.key("path").string(n.path);
        } else if constexpr (std::is_same_v<T, Notice::Error>) {
          out.key("key").string(n.key);
          out.key("detail").string(n.detail);
        }
        // Connected, ConnectionLost, PlayStationNotFound: the kind alone.
      },
      notice.body);
  out.end_object();
}

// Members are written in the order listed here.
constexpr json::WriteForm kTrackEntryForm{
    json::put("id", &TrackListEntry::id),
    json::put("name", &TrackListEntry::name),
    json::put("layout", &TrackListEntry::layout),
    json::put("created", &TrackListEntry::created),
    json::put("lengthM", &TrackListEntry::lengthM),
    json::put("sampleCount", &TrackListEntry::sampleCount),
    json::put("sectors", &TrackListEntry::sectors),
    json::put("points", &TrackListEntry::points, json::array_of(track::geometry::write_point)),
    json::put("current", &TrackListEntry::current)};

void write_tracks(json::Writer& out, const std::vector<TrackListEntry>& tracks) {
  out.array(tracks, kTrackEntryForm);
}

void write_engineer(json::Writer& out, const EngineerCall& call) {
  out.begin_object();
  out.key("id").string(call.id);
  out.key("tier").string(call_tier_text(call.tier));
  // A missing key stands for no clips, so a call with id "max", tier Critical, no clips and no
  // note becomes {"id":"max","tier":"critical"}.
  if (!call.clips.empty()) {
    out.key("clips").array(call.clips, &json::Writer::string);
  }
  if (call.note) out.key("note").string(*call.note);
  out.end_object();
}

// The visit in engine_event_json needs an overload for each alternative of EngineEvent::payload.
void write_payload(json::Writer& out, const normalized::Frame& p) { write_frame(out, p); }
void write_payload(json::Writer& out, const session::records::SessionSnapshot& p) {
  session::records::write_session_snapshot(out, p);
}
void write_payload(json::Writer& out, const MetaChannels& p) { write_meta(out, p); }
void write_payload(json::Writer& out, const model::EngineStatus& p) {
  model::write_engine_status(out, p);
}
void write_payload(json::Writer& out, const Notice& p) { write_notice(out, p); }
void write_payload(json::Writer& out, const std::vector<TrackListEntry>& p) {
  write_tracks(out, p);
}
void write_payload(json::Writer& out, const std::vector<model::CarStanding>& p) {
  model::write_standings(out, p);
}
void write_payload(json::Writer& out, const EngineerCall& p) { write_engineer(out, p); }

}  // namespace

std::string_view event_kind_text(EventKind kind) {
  switch (kind) {
    case EventKind::Frame: return "frame";
    case EventKind::Session: return "session";
    case EventKind::Meta: return "meta";
    case EventKind::Status: return "status";
    case EventKind::Notice: return "notice";
    case EventKind::Tracks: return "tracks";
    case EventKind::Standings: return "standings";
    case EventKind::Engineer: break;
  }
  return "engineer";
}

std::vector<std::string> event_kind_texts() {
  std::vector<std::string> texts;
  // The bound follows the variant, but event_kind_text needs a case as well: a ninth alternative
  // without one would be listed as a second "engineer".
  for (std::size_t i = 0; i < std::variant_size_v<decltype(EngineEvent::payload)>; ++i)
    texts.emplace_back(event_kind_text(static_cast<EventKind>(i)));
  return texts;
}

std::string engine_event_json(const EngineEvent& event) {
  // Catches failures of the writers too, not just of the allocation; the partial text is destroyed
  // with `out`, and the caller sees an empty string.
  try {
    json::Writer out;
    out.reserve(kStartBytes);
    out.begin_object();
    // The kind comes from the variant's index: an EngineerCall pointer is alternative 7, which
    // gives "engineer". Reordering the alternatives without EventKind would mislabel payloads.
    out.key("t").string(event_kind_text(event.kind()));
    out.key("d");
    std::visit([&out](const auto* payload) { write_payload(out, *payload); }, event.payload);
    out.end_object();
    return out.take();
  } catch (const std::exception&) {
    return {};  // no memory: the event is lost, never half written
  }
}

}  // namespace varnell_core::engine::events
