/*
 * Advances the engine's current source by one step and feeds what it yields into frame processing.
 * step_source takes the source out of the slot, leaving Idle, and moves it into the step function
 * for its type, which puts it back, replaces it or drops it. The GT7 steps process their frames
 * while the slot still reads Idle; the game and replay steps put the source back first. A step
 * that stores nothing has closed its source, since the moved value dies with the call.
 */
#include <utility>

#include "engine/loop/engine_loop.h"
#include "engine/loop/engine_operations.h"
#include "games/demo/game_demo.h"
#include "games/source/game_detector.h"
#include "log/log.h"
#include "recorder/replay/replay_player.h"

namespace varnell_core::engine::loop {
namespace {

using events::Notice;
using gt7::udp::Gt7CloseReason;

void notice(EngineState& state, Notice notice) { state.host->notice(notice); }

// Milliseconds since the clock origin, read anew.
double engine_ms(EngineState& state) {
  const auto since = state.env.clock->now() - state.memory.clock_origin;
  return std::chrono::duration<double, std::milli>(since).count();
}

void step_gt7_live(EngineState& state, Gt7Live live) {
  for (const auto& datagram : live.link.poll()) {
    // Read before note_packet takes the datagram in, so the PlayStationFound notice depends on
    // whether the search was still on when the datagram came.
    const bool searching = live.link.source() && live.link.source()->searching();
    auto received = state.gt7.receive(datagram.bytes);
    if (!received) {
      // A datagram that does not decode is told to the link and skipped; the rest of the batch
      // still goes through.
      live.link.note_failure();
      continue;
    }
    const auto id = static_cast<std::uint32_t>(received->packet_id);
    auto found = live.link.note_packet(received->type, id, datagram.sender, !received->exact_size);
    if (searching && found) notice(state, {Notice::PlayStationFound{std::move(*found)}});
    process_gt7_frame(state, true);
  }
  // Asked once the whole batch is noted, so the link judges its state with the newest packets
  // counted. Without a close reason the link goes back into the slot.
  const auto closed = live.link.end_step();
  if (!closed) {
    state.slot.source = std::move(live);
    return;
  }
  switch (closed->reason) {
    case Gt7CloseReason::SearchGivenUp:
      log::info(kEngineLog, "find PlayStation: no GT7 answer on the local network");
      notice(state, {Notice::PlayStationNotFound{}});
      close_with_status_key(state.slot, state.published, "conn.msg.notFound");
      return;
    case Gt7CloseReason::LostClosed:
      log::info(kEngineLog, "connection lost; auto-reconnect disabled, closing");
      // Has to run before close_with_status_key: it clears held_status, which would wipe the
      // message set there.
      stop_source(state);
      // One notice per loss: from here when no status has told it yet, and the status that
      // follows does not tell it again.
      if (state.published.last_reported_state != model::ConnectionState::CONNECTION_LOST)
        notice(state, {Notice::ConnectionLost{}});
      state.published.last_reported_state = model::ConnectionState::CONNECTION_LOST;
      close_with_status_key(state.slot, state.published, "conn.msg.lostClosed");
      return;
    case Gt7CloseReason::SocketErrors:
      log::warn(kEngineLog, "UDP socket failing (" + closed->last_error.value_or("unknown error") +
                                "); reopening");
      // A reopen needs an address. Without a known console the source closes with an error status;
      // with one, the slot waits as Gt7ReopenAt and slot.kind is left alone.
      if (!closed->console) {
        notice(state, {Notice::PlayStationNotFound{}});
        close_with_status_key(state.slot, state.published, "conn.msg.socketError");
        return;
      }
      state.slot.source = Gt7ReopenAt{state.env.clock->now() + kGt7ReopenDelay, *closed->console};
      return;  // still live
  }
}

void step_gt7_demo(EngineState& state, Gt7Demo demo) {
  const Instant now = state.env.clock->now();
  int steps = 0;
  // Catches up on the steps that fell due since the last call. If next_step lies 3.5 steps behind
  // now and the limit allows it, four packets are made and next_step ends half a step ahead of
  // now.
  while (now >= demo.next_step && steps < kDemoMaxSteps) {
    const auto datagram = gt7::demo::next_demo_packet(demo.demo);
    if (state.gt7.receive(datagram)) process_gt7_frame(state, true);
    ++demo.steps;
    demo.next_step += kDemoStep;
    ++steps;
  }
  if (steps == kDemoMaxSteps) demo.next_step = now;  // the rest of a backlog is dropped
  state.slot.source = std::move(demo);
}

void step_game_demo(EngineState& state, GameDemo demo) {
  const Instant now = state.env.clock->now();
  std::vector<games::GameFrame> frames;
  int steps = 0;
  while (now >= demo.next_step && steps < kDemoMaxSteps) {
    // Frames are gathered here and processed after the demo is back in the slot, so that
    // process_game_frame finds the running source there and not Idle.
    for (auto& frame : games::demo::demo_game_tick(demo.demo)) frames.push_back(std::move(frame));
    demo.next_step += kDemoStep;
    ++steps;
  }
  if (steps == kDemoMaxSteps) demo.next_step = now;
  state.slot.source = std::move(demo);
  for (const auto& frame : frames) process_game_frame(state, frame, true, engine_ms(state));
}

void step_replay(EngineState& state, Replay replay) {
  const auto due = recorder::replay::poll_replay(replay.player, *state.env.clock);
  state.slot.source = std::move(replay);
  // Samples that fall due in playback are passed with true, where replay_seek feeds its samples
  // with false.
  for (const auto& sample : due) replay_sample(state, sample, true);
}

void step_game_live(EngineState& state, GameLive live) {
  std::vector<games::GameFrame> frames;
  if (auto* shm = std::get_if<games::source::SharedMemoryGameSource>(&live.source)) {
    frames = games::source::poll_shared_memory_source(*shm);
    // An empty poll sleeps, 1 ms with maps present and 20 ms without, so that repeated steps do
    // not spin. The UDP branch has no sleep of its own here.
    if (frames.empty())
      state.env.clock->sleep_for(shm->maps ? std::chrono::milliseconds(1)
                                           : std::chrono::milliseconds(20));
  } else {
    frames = games::source::poll_udp_source(std::get<games::source::UdpGameSource>(live.source));
  }
  state.slot.source = std::move(live);
  // The time is read again for each frame, so later frames of a batch carry the time at which
  // their own processing starts.
  for (const auto& frame : frames) process_game_frame(state, frame, true, engine_ms(state));
}

void step_detecting(EngineState& state, Detecting detecting) {
  auto found = games::source::poll_game_detection(detecting.detector);
  if (!found) {
    state.slot.source = std::move(detecting);
    return;
  }
  // The game is set first because the track library is loaded for state.game, and it is read from
  // found before found is moved into the slot.
  state.game = games::source::game_source_game(*found);
  start_new_session(state, load_game_track_library(state.start, state.game));
  state.slot.kind = model::StatusSource::Live;
  notice(state, {Notice::GameDetected{state.game}});
  state.slot.source = GameLive{std::move(*found)};
  // Comes last because the status is built from the slot: source and kind must both be in place by
  // now.
  emit_status(state);
  // The detector goes with this frame: its other sockets close.
}

}  // namespace

void step_source(EngineState& state) {
  // For an Idle source no branch below applies, and the slot simply stays Idle.
  SourceState current = std::exchange(state.slot.source, Idle{});
  std::visit(
      [&state](auto&& s) {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, Gt7Live>) {
          step_gt7_live(state, std::move(s));
        } else if constexpr (std::is_same_v<T, Gt7ReopenAt>) {
          // Before the due time the wait goes back unchanged. After it, open_live_source fills the
          // slot on every path: with the link, a new wait or Idle.
          if (state.env.clock->now() >= s.due)
            open_live_source(state, s.address);
          else
            state.slot.source = std::move(s);
        } else if constexpr (std::is_same_v<T, Gt7Demo>) {
          step_gt7_demo(state, std::move(s));
        } else if constexpr (std::is_same_v<T, GameDemo>) {
          step_game_demo(state, std::move(s));
        } else if constexpr (std::is_same_v<T, Replay>) {
          step_replay(state, std::move(s));
        } else if constexpr (std::is_same_v<T, GameLive>) {
          step_game_live(state, std::move(s));
        } else if constexpr (std::is_same_v<T, Detecting>) {
          step_detecting(state, std::move(s));
        }
      },
      std::move(current));
}

}  // namespace varnell_core::engine::loop
