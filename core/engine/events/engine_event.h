#pragma once

// Everything the engine tells the shell is one `EngineEvent`: a tag and the payload it
// borrows. The host's operations wrap their argument in the event of their kind and render
// it with `engine_event_json` (engine_event_json.h); an event is never kept.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/events/notice.h"
#include "engine/events/track_list_entry.h"
#include "model/car_standing.h"
#include "model/engine_status.h"
#include "model/engineer_call.h"
#include "normalized/frame.h"
#include "session/records/session_snapshot.h"

namespace varnell_core::engine::events {

using model::EngineerCall;

// The text channels of the current source by channel id ("vehicle.carName"), in ascending
// byte order of the ids.
using MetaChannels = std::map<std::string, std::string>;

// The kinds in tag order: the tag is the index 0..7.
enum class EventKind : std::uint8_t {
  Frame = 0,
  Session = 1,
  Meta = 2,
  Status = 3,
  Notice = 4,
  Tracks = 5,
  Standings = 6,
  Engineer = 7,
};

// "frame", "session", "meta", "status", "notice", "tracks", "standings", "engineer".
std::string_view event_kind_text(EventKind kind);

// A borrowed payload: every pointer is set and outlives the event.
struct EngineEvent {
  std::variant<const normalized::Frame*, const session::records::SessionSnapshot*,
               const MetaChannels*, const model::EngineStatus*, const Notice*,
               const std::vector<TrackListEntry>*, const std::vector<model::CarStanding>*,
               const EngineerCall*>
      payload;

  EventKind kind() const { return static_cast<EventKind>(payload.index()); }
};

inline EngineEvent frame_event(const normalized::Frame& frame) { return {&frame}; }
inline EngineEvent session_event(const session::records::SessionSnapshot& snapshot) {
  return {&snapshot};
}
inline EngineEvent meta_event(const MetaChannels& meta) { return {&meta}; }
inline EngineEvent status_event(const model::EngineStatus& status) { return {&status}; }
inline EngineEvent notice_event(const Notice& notice) { return {&notice}; }
inline EngineEvent tracks_event(const std::vector<TrackListEntry>& tracks) { return {&tracks}; }
inline EngineEvent standings_event(const std::vector<model::CarStanding>& cars) { return {&cars}; }
inline EngineEvent engineer_event(const EngineerCall& call) { return {&call}; }

// Every kind's text in tag order, one per alternative of the payload: a new kind joins it.
std::vector<std::string> event_kind_texts();

}  // namespace varnell_core::engine::events
