/*
 * Builds the engine's status from the current source and sends it, the session, the tracks and the
 * standings to the host. emit_status is the usual way in: it derives a record from the slot,
 * reports a changed connection state, looks after the frame and then hands the record on. The
 * Publishing part of the state remembers what was last sent, and that memory is what keeps notices
 * from repeating and standings from going out too often.
 */
#include <chrono>
#include <type_traits>
#include <utility>

#include "engine/events/engine_event.h"
#include "engine/loop/engine_operations.h"
#include "games/source/game_detector.h"
#include "log/log.h"
#include "recorder/replay/replay_player.h"
#include "session/live/snapshot.h"

namespace varnell_core::engine::loop {
namespace {

using model::ConnectionState;
using model::EngineStatus;
using model::StatusSource;

EngineStatus idle_status() {
  EngineStatus status;
  status.messageKey = "conn.msg.idle";
  return status;
}

// The demo's steps stand in for received packets, and the rate is a fixed figure, not a measured
// one.
EngineStatus demo_status(std::uint64_t steps) {
  EngineStatus status;
  status.source = StatusSource::Demo;
  status.state = ConnectionState::CONNECTED;
  status.packetsReceived = steps;
  status.packetRate = 60.0;
  status.messageKey = "conn.msg.demo";
  return status;
}

// Gives one record per source type. A new type without a branch here would fall into the last one
// and be shown as idle.
EngineStatus source_status(EngineState& state) {
  return std::visit(
      [&state](auto& s) -> EngineStatus {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, Gt7Live>) {
          EngineStatus status = s.link.status();
          status.source = StatusSource::Live;
          return status;
        } else if constexpr (std::is_same_v<T, Gt7ReopenAt>) {
          return state.published.status;  // the failure record of the open
        } else if constexpr (std::is_same_v<T, Gt7Demo>) {
          EngineStatus status = demo_status(s.steps);
          status.packetType = state.last_layout;
          return status;
        } else if constexpr (std::is_same_v<T, GameDemo>) {
          EngineStatus status = demo_status(s.demo.step());
          status.game = s.demo.game;
          return status;
        } else if constexpr (std::is_same_v<T, Replay>) {
          EngineStatus status;
          status.source = StatusSource::Replay;
          status.state = ConnectionState::CONNECTED;
          status.packetType = state.last_layout;
          status.messageKey = "conn.msg.replay";
          status.replay = recorder::replay::replay_state(s.player, state.env.clock->now());
          return status;
        } else if constexpr (std::is_same_v<T, GameLive>) {
          return games::source::game_source_status(s.source);
        } else if constexpr (std::is_same_v<T, Detecting>) {
          return games::source::detection_status(s.detector);
        } else {  // Idle: no source runs
          return state.published.held_status ? *state.published.held_status : idle_status();
        }
      },
      state.slot.source);
}

// A change of the connection state is logged and, for CONNECTED of a live source and for
// CONNECTION_LOST, told once.
void report_state_change(EngineState& state, ConnectionState now) {
  const ConnectionState before = state.published.last_reported_state;
  if (now == before) return;
  log::info(kEngineLog, "connection state " + std::string(model::connection_state_text(before)) +
                            " → " + std::string(model::connection_state_text(now)) + " (" +
                            state.published.status.messageKey + ")");
  // Demos and replays report CONNECTED too, but for them the change is just logged.
  if (now == ConnectionState::CONNECTED && state.slot.kind == StatusSource::Live)
    state.host->notice({events::Notice::Connected{}});
  if (now == ConnectionState::CONNECTION_LOST)
    state.host->notice({events::Notice::ConnectionLost{}});
  state.published.last_reported_state = now;
}

// Fresh leaves the frame alone, PausedGame keeps its values and publishes them again, and Silent
// blanks it.
enum class Freshness : std::uint8_t { Fresh, PausedGame, Silent };

// Judges the frame by the age of the last one received. A replay that is not playing counts as
// Fresh at any age, since otherwise its standing picture would be blanked.
Freshness freshness(const EngineState& state, Instant now) {
  if (const auto* replay = std::get_if<Replay>(&state.slot.source);
      replay && !replay->player.playing)
    return Freshness::Fresh;
  // No frame since the session began counts as Silent.
  if (!state.memory.last_frame_at) return Freshness::Silent;
  const auto since = now - *state.memory.last_frame_at;
  // A pause that has lasted kPausedFreshFor or longer falls through to the ordinary test. The
  // limits differ at the edge: an age of exactly kFreshFor is still Fresh.
  if (state.paused && since < kPausedFreshFor) return Freshness::PausedGame;
  return since <= kFreshFor ? Freshness::Fresh : Freshness::Silent;
}

// The frame follows the status: published for no source (the SYSTEM channels go on),
// blanked and published for a silent source, published again for a paused game's hold.
void keep_frame_fresh(EngineState& state, Instant now) {
  if (state.slot.kind == StatusSource::None) {
    publish_frame(state);
    return;
  }
  switch (freshness(state, now)) {
    case Freshness::Silent:
      // A cap of 0 is what start_new_session leaves with absent values, so such a frame needs no
      // clearing; it is published all the same.
      if (state.frame.cap != 0) state.frame.clear();
      publish_frame(state);
      return;
    case Freshness::PausedGame:
      // Reading last_frame_at is valid here because freshness gives PausedGame after it has
      // checked that a frame time exists.
      if (now - *state.memory.last_frame_at > kQuietHold) publish_frame(state);
      return;
    case Freshness::Fresh: return;
  }
}

// frame_upkeep is false for emit_snapshot, which publishes the frame itself at its own place in
// the order.
void emit_status_with(EngineState& state, bool frame_upkeep) {
  const Instant now = state.env.clock->now();
  EngineStatus record = source_status(state);
  record.recording =
      state.recording.recorder && state.recording.recorder->active_path().has_value();
  // These two sources bring the game in their own status; for the others the engine's game is
  // filled in.
  if (!std::holds_alternative<Detecting>(state.slot.source) &&
      !std::holds_alternative<GameDemo>(state.slot.source))
    record.game = state.game;
  // Stored before the change is reported, because the log line there takes its message key from
  // published.status.
  state.published.status = std::move(record);
  report_state_change(state, state.published.status.state);
  // Set before the upkeep, so that a frame published there already carries the current source
  // kind.
  state.frame.source = static_cast<std::uint8_t>(state.slot.kind);
  if (frame_upkeep) keep_frame_fresh(state, now);
  state.host->status(state.published.status);
  state.published.last_status_at = now;
}

}  // namespace

model::StatusSource source_kind(const SourceSlot& slot) { return slot.kind; }

void emit_status(EngineState& state) { emit_status_with(state, true); }

// Sends the full snapshot and notes which change_counter it covered. start_new_session sets that
// note back to 0.
void emit_session_event(Publishing& published, const session::live::LiveSession& session,
                        host::EngineHost& host, EngineClock& clock) {
  host.session(session::live::live_session_snapshot(session));
  published.session_counter_sent = session.change_counter;
  published.last_session_event_at = clock.now();
}

// Without force, equal standings are skipped and changed ones wait until kStandingsEvery has
// passed. A change held back is not lost: the next call compares with the last published list
// again and sends the standings as they are then.
void publish_standings(Publishing& published, const GameFrameMemory& memory, host::EngineHost& host,
                       EngineClock& clock, bool force) {
  const Instant now = clock.now();
  if (!force) {
    // CarStanding's equality compares numbers as numbers: a NaN never equals itself.
    if (published.published_standings && *published.published_standings == memory.standings) return;
    // A last time later than now counts as no time passed, so the difference cannot turn negative.
    const auto since = now > published.last_standings_at ? now - published.last_standings_at
                                                         : Instant::duration::zero();
    if (since < kStandingsEvery) return;
  }
  host.standings(memory.standings);
  published.published_standings = memory.standings;
  published.last_standings_at = now;
}

void publish_tracks(const session::live::LiveSession& session, host::EngineHost& host) {
  std::vector<events::TrackListEntry> entries;
  const track::geometry::TrackRecord* current = session.identified_track();
  // Without a library the host still gets a list, an empty one. With no identified track, no entry
  // is marked as current.
  if (session.track_library) {
    for (const track::geometry::TrackRecord& track : session.track_library->tracks())
      entries.push_back(events::track_list_entry(track, current && current->id == track.id));
  }
  host.tracks(entries);
}

void emit_snapshot(EngineState& state) {
  emit_status_with(state, false);  // the snapshot's frame comes fifth
  emit_session_event(state.published, state.session, *state.host, *state.env.clock);
  publish_tracks(state.session, *state.host);
  emit_meta(state.published, state.memory, state.session, state.game, *state.host);
  publish_frame(state);
  publish_standings(state.published, state.memory, *state.host, *state.env.clock, true);
}

}  // namespace varnell_core::engine::loop
