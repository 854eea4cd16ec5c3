#include <type_traits>
#include <utility>

#include "engine/loop/engine_operations.h"
#include "games/pipeline/setup_items.h"

namespace varnell_core::engine::loop {
namespace {

using session::records::LapCompleted;
using session::records::SessionStarted;
using session::records::TrackIdentified;
using session::records::TrackLearned;

// The setup in force for a lap the game gave none: the "car.setup" text channel's list.
void take_setup(const EngineState& state, session::records::LapSummary& lap) {
  if (lap.setup) return;
  for (const games::TextChannel& channel : state.memory.text_channels) {
    if (channel.first != "car.setup") continue;
    if (!channel.second.empty()) lap.setup = games::pipeline::parse_setup_items(channel.second);
    return;
  }
}

// A new live session: the engine's own state reset; a live source ends the stored session
// of another id and, while recording, keeps the recording on the new session at once.
void session_started(EngineState& state, const SessionStarted& started) {
  state.voice.on_new_session();
  if (state.slot.kind != model::StatusSource::Live) return;
  if (state.stored.stored_session_id && *state.stored.stored_session_id != started.sessionId)
    end_live_session(state.stored, *state.env.clock, *state.stored.stored_session_id);
  if (state.recording.recorder && state.recording.recorder->active_path()) {
    state.stored.stored_session_id.reset();
    if (state.running) open_stored_session(state);
  }
}

// A completed lap of a live source goes to the writer with its samples, trace and analysis.
void lap_completed(EngineState& state, LapCompleted& completed) {
  // The copies are the writer's; the notice goes on to the host with the summary alone.
  auto samples = std::exchange(completed.samples, std::nullopt);
  auto detail = std::exchange(completed.detail, std::nullopt);
  take_setup(state, completed.lap);
  state.voice.on_lap(completed.lap, state.frame.v, state.memory.standings);
  if (state.slot.kind != model::StatusSource::Live) return;
  if (completed.sessionId == state.session.session_id) open_stored_session(state);
  send_context(state.stored, build_session_context(state.session, state.memory, state.game));
  if (!state.stored.writer) return;
  const std::string& lap_id = completed.lap.lapId;
  writer::Lap message;
  message.lap = completed.lap;
  message.id = completed.sessionId;
  message.samples = std::move(samples);
  message.trace = std::move(detail);
  state.host->notice({events::Notice::Persistence{
      completed.sessionId, lap_id, events::PersistenceState::Saving, 1, std::string()}});
  const std::int64_t now = state.env.clock->unix_ms();
  message.completed_ms = now;
  state.stored.writer->send(std::move(message));
  if (state.stored.race)
    send_race_update(state.stored, completed.sessionId,
                     session::race::race_lap_completed(*state.stored.race, now, completed.lap));
}

void track_changed(EngineState& state) {
  if (state.stored.writer && state.stored.stored_session_id)
    state.stored.writer->send(writer::Track{*state.stored.stored_session_id,
                                            session_track_name(state.session, state.memory)});
  send_context(state.stored, build_session_context(state.session, state.memory, state.game));
}

}  // namespace

void handle_session_events(EngineState& state,
                           std::vector<session::records::SessionNotice> notices) {
  for (session::records::SessionNotice& notice : notices) {
    bool tracks_changed = false;
    std::visit(
        [&](auto& n) {
          using T = std::decay_t<decltype(n)>;
          if constexpr (std::is_same_v<T, SessionStarted>) {
            session_started(state, n);
          } else if constexpr (std::is_same_v<T, LapCompleted>) {
            lap_completed(state, n);
          } else if constexpr (std::is_same_v<T, TrackLearned> ||
                               std::is_same_v<T, TrackIdentified>) {
            track_changed(state);
            tracks_changed = true;
          }
        },
        notice);
    state.host->notice({events::Notice::Session{std::move(notice)}});
    if (tracks_changed) publish_tracks(state.session, *state.host);
  }
}

}  // namespace varnell_core::engine::loop
