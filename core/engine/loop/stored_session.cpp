// The stored session: the live session as the session writer knows it. The writer's
// messages (Session, Context, Race, Recording, End) are not sent from here yet, so opening,
// refreshing and telling it change nothing.
#include <utility>

#include "engine/loop/engine_operations.h"

namespace varnell_core::engine::loop {

void open_stored_session(EngineState& state) { (void)state; }

void refresh_stored_session(EngineState& state) { (void)state; }

void send_race_update(EngineState& state, const std::string& session_id,
                      session::records::RaceUpdate update) {
  (void)state;
  (void)session_id;
  (void)update;
}

void send_recording_path(EngineState& state) { (void)state; }

}  // namespace varnell_core::engine::loop
