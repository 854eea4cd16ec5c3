#include <utility>

#include "engine/loop/engine_loop.h"
#include "engine/loop/engine_operations.h"
#include "recorder/replay/replay_player.h"

namespace varnell_core::engine::loop {
namespace {

// A new live session on the game's tracks: the replayed samples rebuild it from the start.
void restart_session(EngineState& state) {
  start_new_session(state, load_game_track_library(state.start, state.game));
}

}  // namespace

void replay_play(EngineState& state) {
  if (auto* replay = std::get_if<Replay>(&state.slot.source))
    recorder::replay::play_replay(replay->player, *state.env.clock);
  emit_status(state);
}

void replay_seek(EngineState& state, double target_ms, bool play) {
  auto* slot = std::get_if<Replay>(&state.slot.source);
  if (!slot) return;
  auto& clock = *state.env.clock;
  const std::size_t previous_next = slot->player.next;
  const bool was_playing = slot->player.playing;
  recorder::replay::seek_replay(slot->player, target_ms, clock);
  const std::size_t next = slot->player.next;
  const std::size_t first = next >= previous_next ? previous_next : 0;
  // The slot reads Idle while the samples are fed.
  Replay replay = std::move(*slot);
  state.slot.source = Idle{};
  if (first == 0) restart_session(state);
  for (std::size_t i = first; i < next; ++i) replay_sample(state, replay.player.samples[i], false);
  if (play || was_playing) {
    const bool at_end = replay.player.next >= replay.player.samples.size();
    recorder::replay::play_replay(replay.player, clock);
    // Played on from the start, the session that holds every lap already starts again too.
    if (at_end) restart_session(state);
  }
  state.slot.source = std::move(replay);
  publish_frame(state);
  emit_session_event(state.published, state.session, *state.host, *state.env.clock);
  publish_standings(state.published, state.memory, *state.host, *state.env.clock, true);
  emit_status(state);
}

}  // namespace varnell_core::engine::loop
