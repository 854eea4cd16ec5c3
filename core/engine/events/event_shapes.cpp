/*
 * Describes the event JSON as constant tables. Field tables hold the members of one object,
 * kObjects gives them names and tags, kUnions groups the tagged ones, and kEvents ties each event
 * kind to the form of its payload; engine_event_shapes joins these with the enum texts in one
 * book. Tables refer to each other by name, so a named_shape must spell an entry of the objects,
 * unions or enums exactly. In a field, or_null means the key is present and may hold null, while a
 * trailing `true` means the key may be left out, as with "clips" and "note".
 */
#include "engine/events/event_shapes.h"

#include <array>
#include <string_view>

#include "engine/events/notice.h"
#include "gt7/protocol/raw/packet_type.h"
#include "model/connection_state.h"
#include "model/engine_settings.h"
#include "model/engine_status.h"
#include "model/engineer_call.h"
#include "model/game_id.h"
#include "session/records/session_snapshot.h"

namespace varnell_core::engine::events {
namespace {

using json::boolean_shape;
using json::float_shape;
using json::integer_shape;
using json::named_shape;
using json::point_shape;
using json::ShapeField;
using json::string_shape;
using json::text_map_shape;
using json::unknown_shape;

// The texts of enums whose writers name them through a function, taken from that function.
template <class E, std::size_t N, class F>
std::array<std::string_view, N> texts_of(F text_of) {
  // Casts 0 to N-1 to E, so the enum must count up from 0 without gaps and N must be its number of
  // values. A smaller N drops the last texts, and a larger one asks text_of about values the enum
  // does not have. The result holds views, so text_of must return text that lives as long as the
  // book, such as a literal.
  std::array<std::string_view, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = text_of(static_cast<E>(i));
  return out;
}

// write_frame
constexpr ShapeField kFrame[] = {
    {"seq", integer_shape()},
    {"t", float_shape()},
    {"cap", integer_shape()},
    {"source", integer_shape()},
    {"v", float_shape().list_of_nullable()},
};

// status::write_replay_status
constexpr ShapeField kReplayStatus[] = {
    {"path", string_shape()},      {"playing", boolean_shape()},  {"speed", float_shape()},
    {"positionMs", float_shape()}, {"durationMs", float_shape()},
};

// status::write_engine_status
constexpr ShapeField kEngineStatus[] = {
    {"source", named_shape("StatusSource")},
    {"state", named_shape("ConnectionState")},
    {"psIp", string_shape().or_null()},
    {"localPort", integer_shape()},
    {"mode", named_shape("PacketMode")},
    {"requested", named_shape("PacketType").or_null()},
    {"packetType", named_shape("PacketType").or_null()},
    {"packetId", integer_shape().or_null()},
    {"packetsReceived", integer_shape()},
    {"packetRate", float_shape()},
    {"lastPacketAgeMs", integer_shape().or_null()},
    {"droppedEstimate", integer_shape()},
    {"packetLossPct", float_shape()},
    {"heartbeatsSent", integer_shape()},
    {"heartbeatAgeMs", integer_shape().or_null()},
    {"decryptErrors", integer_shape()},
    {"unknownSizes", integer_shape()},
    {"ignoredPackets", integer_shape()},
    {"discovering", boolean_shape()},
    {"messageKey", string_shape()},
    {"lastError", string_shape().or_null()},
    {"recording", boolean_shape()},
    {"replay", named_shape("ReplayStatus").or_null()},
    {"game", named_shape("GameId")},
};

// model::write_setup_items
constexpr ShapeField kSetupItem[] = {{"key", string_shape()}, {"value", float_shape()}};

// records::write_lap_summary
constexpr ShapeField kLapSummary[] = {
    {"lapId", string_shape()},
    {"number", integer_shape()},
    {"timeMs", float_shape()},
    {"estimated", boolean_shape()},
    {"valid", boolean_shape()},
    {"invalidReason", string_shape().or_null()},
    {"fuelUsed", float_shape()},
    {"avgSpeed", float_shape()},
    {"maxSpeed", float_shape()},
    {"fullThrottlePct", float_shape()},
    {"brakingPct", float_shape()},
    {"coastingPct", float_shape()},
    {"offTrackEvents", integer_shape()},
    {"sectorTimes", float_shape().list()},
    {"hasSamples", boolean_shape()},
    {"hasTrace", boolean_shape()},
    {"setup", named_shape("SetupItem").list(), true},
    {"rewinds", integer_shape()},
    {"drift", boolean_shape()},
};

// session::live::write_session_snapshot
constexpr ShapeField kSnapshotReference[] = {
    {"lapId", string_shape().or_null()},
    {"lap", integer_shape()},
    {"timeMs", float_shape()},
    {"mode", named_shape("ReferenceMode")},
    {"source", named_shape("ReferenceSource")},
};
// A trace point is a named record because it holds speed, pedals, gear and time beside the
// position; the outline in kSnapshotTrack gets by with point_shape.
constexpr ShapeField kReferenceTracePoint[] = {
    {"x", float_shape()},          {"z", float_shape()},       {"speed", float_shape()},
    {"throttle", integer_shape()}, {"brake", integer_shape()}, {"gear", integer_shape()},
    {"t", float_shape()},
};
// The snapshot's "track" member is itself not nullable. A track without an id shows as a null
// "id", so a reader has to test that and not the object.
constexpr ShapeField kSnapshotTrack[] = {
    {"id", string_shape().or_null()},  {"name", string_shape()},
    {"learning", boolean_shape()},     {"probable", boolean_shape()},
    {"points", point_shape().list()},  {"lengthM", float_shape()},
    {"sectors", float_shape().list()},
};
// Required in a snapshot and not nullable, so missing sector times can show only inside the lists,
// not as a null "sectors".
constexpr ShapeField kSectorSnapshot[] = {
    {"boundaries", float_shape().list()}, {"best", float_shape().list()},
    {"last", float_shape().list()},       {"reference", float_shape().list()},
    {"currentIndex", integer_shape()},
};
// "reference" and "bestLap" may be null, but "referenceTrace" is a plain list, so having no trace
// has to be written as an empty list. "laps" uses the same LapSummary as the lapCompleted notice,
// so a change to kLapSummary reaches both the session and the notice event.
constexpr ShapeField kSessionSnapshot[] = {
    {"version", integer_shape()},
    {"sessionId", string_shape()},
    {"state", named_shape("SessionState")},
    {"laps", named_shape("LapSummary").list()},
    {"reference", named_shape("SnapshotReference").or_null()},
    {"referenceTrace", named_shape("ReferenceTracePoint").list()},
    {"track", named_shape("SnapshotTrack")},
    {"sectors", named_shape("SectorSnapshot")},
    {"bestLap", integer_shape().or_null()},
};

// write_tracks
constexpr ShapeField kTrackListEntry[] = {
    {"id", string_shape()},
    {"name", string_shape()},
    {"layout", string_shape()},
    {"created", integer_shape()},
    {"lengthM", float_shape()},
    {"sampleCount", integer_shape()},
    {"sectors", float_shape().list()},
    {"points", point_shape().list()},
    {"current", boolean_shape()},
};

// model::write_car_standing
constexpr ShapeField kCarStanding[] = {
    {"position", integer_shape()},
    {"name", string_shape()},
    {"team", string_shape().or_null()},
    {"number", string_shape().or_null()},
    {"class", string_shape().or_null()},
    {"classPosition", integer_shape().or_null()},
    {"laps", integer_shape().or_null()},
    {"lastLapMs", float_shape()},
    {"bestLapMs", float_shape()},
    {"gapMs", float_shape()},
    {"lapsDown", integer_shape().or_null()},
    {"intervalMs", float_shape()},
    {"inPit", boolean_shape()},
    {"pitStops", integer_shape().or_null()},
    {"tyre", string_shape().or_null()},
    {"tyreAgeLaps", integer_shape().or_null()},
    {"out", boolean_shape()},
    {"player", boolean_shape()},
    {"lapFraction", float_shape(), true},
    {"x", float_shape(), true},
    {"z", float_shape(), true},
};

// write_engineer
constexpr ShapeField kEngineerCall[] = {
    {"id", string_shape()},
    {"tier", named_shape("CallTier")},
    {"clips", string_shape().list(), true},
    {"note", string_shape(), true},
};

// model::write_restore_report
constexpr ShapeField kRestoreReport[] = {
    {"setupsAdded", integer_shape()}, {"sessionsAdded", integer_shape()},
    {"lapsAdded", integer_shape()},   {"referencesAdded", integer_shape()},
    {"eventsAdded", integer_shape()}, {"filesAdded", integer_shape()},
    {"skipped", integer_shape()},     {"warnings", string_shape().list()},
};

// session::live::write_session_notice, told apart by "kind"
constexpr ShapeField kSessionStarted[] = {
    {"kind", string_shape()}, {"sessionId", string_shape()}, {"carCode", integer_shape()}};
// "lap" is the whole summary here, whereas "lap" in kReferenceUpdated is an integer; the "kind"
// has to be read first to know which one to expect.
constexpr ShapeField kLapCompleted[] = {
    {"kind", string_shape()}, {"sessionId", string_shape()}, {"lap", named_shape("LapSummary")}};
constexpr ShapeField kTrackLearned[] = {
    {"kind", string_shape()}, {"trackId", string_shape()}, {"name", string_shape()}};
// Differs from kTrackLearned by "probable", which is required here.
constexpr ShapeField kTrackIdentified[] = {{"kind", string_shape()},
                                           {"trackId", string_shape()},
                                           {"name", string_shape()},
                                           {"probable", boolean_shape()}};
constexpr ShapeField kReferenceUpdated[] = {
    {"kind", string_shape()}, {"lap", integer_shape()}, {"timeMs", float_shape()}};

// write_notice, told apart by "kind"
constexpr ShapeField kKindOnly[] = {{"kind", string_shape()}};
constexpr ShapeField kMaintenance[] = {{"kind", string_shape()}, {"active", boolean_shape()}};
// The counts sit in an object of their own under "report", as write_notice hands them to
// write_restore_report.
constexpr ShapeField kDataRestored[] = {{"kind", string_shape()},
                                        {"report", named_shape("RestoreReport")}};
// write_notice writes "lapId" in each persistence notice, with null for no value, hence or_null
// and not the `true` of a key that may be missing.
constexpr ShapeField kPersistence[] = {
    {"kind", string_shape()},
    {"sessionId", string_shape()},
    {"lapId", string_shape().or_null()},
    {"state", named_shape("PersistenceState")},
    {"pending", integer_shape()},
    {"detail", string_shape()},
};
// Such a notice has two kinds, as in {"kind":"session","notice":{"kind":"lapCompleted",...}}: the
// outer one selects this table and the inner one a member of SessionNotice.
constexpr ShapeField kSessionNotice[] = {{"kind", string_shape()},
                                         {"notice", named_shape("SessionNotice")}};
// The writer takes the text from packet_type_text, while the allowed texts come from
// kPacketTypeTexts; both must agree.
constexpr ShapeField kPacketDetected[] = {{"kind", string_shape()},
                                          {"packet", named_shape("PacketType")}};
constexpr ShapeField kPlayStationFound[] = {{"kind", string_shape()}, {"ip", string_shape()}};
// As with the packet, the text written by game_id_str has to be one of kGameIdTexts.
constexpr ShapeField kGameDetected[] = {{"kind", string_shape()}, {"game", named_shape("GameId")}};
constexpr ShapeField kSessionEnded[] = {
    {"kind", string_shape()}, {"sessionId", string_shape()}, {"laps", integer_shape()}};
// Serves both recordingStarted and recordingStopped, which share a branch in write_notice. A field
// for just one of them needs a table of its own.
constexpr ShapeField kRecordingPath[] = {{"kind", string_shape()}, {"path", string_shape()}};
constexpr ShapeField kError[] = {
    {"kind", string_shape()}, {"key", string_shape()}, {"detail", string_shape()}};

// An entry is a name, its fields, then optionally the tag and a description; Frame has no tag, so
// {} holds that place before its description. The tag is the "kind" text that selects the object
// within its union and must equal what the writer sends. It is all that tells the three kKindOnly
// notices apart, since their fields are the same.
constexpr json::ObjectShape kObjects[] = {
    {"Frame",
     kFrame,
     {},
     "One frame of the 258 channels in catalogue order; a value the source does not give is null."},
    {"ReplayStatus", kReplayStatus},
    {"EngineStatus", kEngineStatus},
    {"SetupItem", kSetupItem},
    {"LapSummary", kLapSummary},
    {"SnapshotReference", kSnapshotReference},
    {"ReferenceTracePoint", kReferenceTracePoint},
    {"SnapshotTrack", kSnapshotTrack},
    {"SectorSnapshot", kSectorSnapshot},
    {"SessionSnapshot", kSessionSnapshot},
    {"TrackListEntry", kTrackListEntry},
    {"CarStanding", kCarStanding},
    {"EngineerCall", kEngineerCall},
    {"RestoreReport", kRestoreReport},
    {"SessionStarted", kSessionStarted, "sessionStarted"},
    {"LapCompleted", kLapCompleted, "lapCompleted"},
    {"TrackLearned", kTrackLearned, "trackLearned"},
    {"TrackIdentified", kTrackIdentified, "trackIdentified"},
    {"ReferenceUpdated", kReferenceUpdated, "referenceUpdated"},
    {"MaintenanceNotice", kMaintenance, "maintenance"},
    {"DataRestoredNotice", kDataRestored, "dataRestored"},
    {"PersistenceNotice", kPersistence, "persistence"},
    {"SessionEventNotice", kSessionNotice, "session"},
    {"PacketDetectedNotice", kPacketDetected, "packetDetected"},
    {"ConnectedNotice", kKindOnly, "connected"},
    {"ConnectionLostNotice", kKindOnly, "connectionLost"},
    {"PlayStationFoundNotice", kPlayStationFound, "playStationFound"},
    {"PlayStationNotFoundNotice", kKindOnly, "playStationNotFound"},
    {"GameDetectedNotice", kGameDetected, "gameDetected"},
    {"SessionEndedNotice", kSessionEnded, "sessionEnded"},
    {"RecordingStartedNotice", kRecordingPath, "recordingStarted"},
    {"RecordingStoppedNotice", kRecordingPath, "recordingStopped"},
    {"ErrorNotice", kError, "error"},
};

// Members are object names from kObjects and not tags: "LapCompleted" here, "lapCompleted" in the
// JSON.
constexpr std::string_view kSessionNoticeMembers[] = {
    "SessionStarted", "LapCompleted", "TrackLearned", "TrackIdentified", "ReferenceUpdated"};
// A new notice needs its field table, a tagged entry in kObjects and its name here.
constexpr std::string_view kNoticeMembers[] = {
    "MaintenanceNotice",         "DataRestoredNotice",
    "PersistenceNotice",         "SessionEventNotice",
    "PacketDetectedNotice",      "ConnectedNotice",
    "ConnectionLostNotice",      "PlayStationFoundNotice",
    "PlayStationNotFoundNotice", "GameDetectedNotice",
    "SessionEndedNotice",        "RecordingStartedNotice",
    "RecordingStoppedNotice",    "ErrorNotice"};
// Stops the build when the number of notice kinds and this list, now 14 names, drift apart. It
// compares counts, not spelling.
static_assert(std::size(kNoticeMembers) == kNoticeKindCount);

// "kind" is the key whose text picks the member. SessionNotice is reached through
// SessionEventNotice, itself a member of Notice, so a session notice is resolved in two steps.
constexpr json::UnionShape kUnions[] = {
    {"SessionNotice", "kind", kSessionNoticeMembers},
    {"Notice", "kind", kNoticeMembers},
};

// The names must be those event_kind_text returns, as they are matched with the "t" of the
// envelope. "meta" is a map and not a named object because its keys are channel ids, which depend
// on the source. "tracks" and "standings" put the list directly in "d", as in
// {"t":"tracks","d":[...]}.
constexpr json::EventShape kEvents[] = {
    {"frame", named_shape("Frame")},
    {"session", named_shape("SessionSnapshot")},
    {"meta", text_map_shape(), "The text channels of the current source by channel id."},
    {"status", named_shape("EngineStatus")},
    {"notice", named_shape("Notice")},
    {"tracks", named_shape("TrackListEntry").list()},
    {"standings", named_shape("CarStanding").list()},
    {"engineer", named_shape("EngineerCall")},
};

// Spelled out here, while the other enums take their texts from functions or shared arrays; the
// writer of a snapshot's reference must use these same two texts.
constexpr std::string_view kReferenceSources[] = {"gameDistance", "geometry"};

}  // namespace

// Everything is built on the first call and kept for the life of the program, so the returned
// reference stays valid, and the language makes that first initialization safe between threads.
// The text arrays are static as well, so views of them held by the book do not dangle.
const json::ShapeBook& engine_event_shapes() {
  // The counts 4, 5, 3 and 3 are written by hand and must follow their enums: a sixth SessionState
  // would be missing from the book until the 5 is raised.
  static const auto sources = texts_of<model::StatusSource, 4>(model::status_source_text);
  static const auto session_states =
      texts_of<session::records::SessionState, 5>(session::records::session_state_text);
  static const auto persistence = texts_of<PersistenceState, 3>(persistence_state_text);
  static const auto tiers = texts_of<model::CallTier, 3>(model::call_tier_text);
  // The size must match the entries: an eleventh does not compile until the 10 is raised, while
  // removing one without lowering it leaves an empty entry at the end.
  static const std::array<json::EnumShape, 10> enums = {{
      {"StatusSource", sources},
      {"ConnectionState", model::kConnectionStateTexts},
      {"PacketMode", gt7::protocol::raw::kPacketModeTexts},
      {"PacketType", gt7::protocol::raw::kPacketTypeTexts},
      {"GameId", model::kGameIdTexts},
      {"SessionState", session_states},
      {"ReferenceMode", model::kReferenceModeTexts},
      {"ReferenceSource", kReferenceSources},
      {"PersistenceState", persistence},
      {"CallTier", tiers},
  }};
  // Comes last because it is built from the enum table above, which in turn needs the text arrays.
  static const json::ShapeBook book{kObjects, enums, kUnions, kEvents};
  return book;
}

}  // namespace varnell_core::engine::events
