/*
 * Renders one live-session notice as a JSON object whose `kind` key, written first, tells which
 * other keys follow. The text function makes a writer, lets the writing function fill it and takes
 * the finished string; a caller with a document in progress passes its own writer instead. The
 * branch is picked by the notice's type.
 */
#include <type_traits>

#include "json/json.h"
#include "session/records/session_notices.h"

namespace varnell_core::session::records {

std::string session_notice_json(const SessionNotice& notice) {
  json::Writer out;
  write_session_notice(out, notice);
  return out.take();
}

void write_session_notice(json::Writer& out, const SessionNotice& notice) {
  out.begin_object();
  std::visit(
      [&out](const auto& n) {
        using T = std::decay_t<decltype(n)>;
        if constexpr (std::is_same_v<T, SessionStarted>) {
          out.key("kind").string("sessionStarted");
          out.key("sessionId").string(n.sessionId);
          // The event form is signed 32-bit; game car codes fit.
          out.key("carCode").integer(static_cast<std::int32_t>(n.carCode));
        } else if constexpr (std::is_same_v<T, LapCompleted>) {
          out.key("kind").string("lapCompleted");
          out.key("sessionId").string(n.sessionId);
          out.key("lap");
          write_lap_summary(out, n.lap);
        } else if constexpr (std::is_same_v<T, TrackLearned>) {
          out.key("kind").string("trackLearned");
          out.key("trackId").string(n.trackId);
          out.key("name").string(n.name);
        } else if constexpr (std::is_same_v<T, TrackIdentified>) {
          out.key("kind").string("trackIdentified");
          out.key("trackId").string(n.trackId);
          out.key("name").string(n.name);
          out.key("probable").boolean(n.probable);
        } else {
          // Reached by ReferenceUpdated, the one type left over. A type added to the variant needs
          // its own branch above, otherwise this one is compiled for it and demands `lap` and
          // `timeMs` members.
          out.key("kind").string("referenceUpdated");
          out.key("lap").integer(n.lap);
          out.key("timeMs").f64(n.timeMs);
        }
      },
      notice);
  out.end_object();
}

}  // namespace varnell_core::session::records
