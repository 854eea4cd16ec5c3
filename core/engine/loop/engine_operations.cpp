/*
 * Applies commands to one shared EngineState, keeps its single source slot and turns recorded, GT7
 * and other games' frames into host events. Code that depends on the source branches on the
 * variant in `state.source`, with `state.live` beside it. A recorded sample goes through the GT7
 * or the game path into the reused `state.frame`, and publish_frame numbers and sends it. State
 * has no lock here, so callers must stay on one thread.
 */
#include "engine/loop/engine_operations.h"

#include <type_traits>
#include <utility>

#include "engine/events/engine_event.h"
#include "games/source/game_detector.h"
#include "recorder/frame/recorded_frame.h"
#include "recorder/replay/replay_player.h"
#include "session/live/snapshot.h"

namespace varnell_core::engine::loop {
namespace {

using status::EngineStatus;
using status::StatusSource;

EngineStatus idle_status() {
  EngineStatus status;
  status.messageKey = "conn.msg.idle";
  return status;
}

// The branches are chosen at compile time by the type in the slot, so a new source type without a
// branch of its own falls into the last one and shows the held or idle status.
EngineStatus source_status(EngineState& state) {
  return std::visit(
      [&state](auto& s) -> EngineStatus {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, Gt7Live>) {
          EngineStatus status = s.link.status();
          status.source = StatusSource::Live;
          return status;
        } else if constexpr (std::is_same_v<T, Gt7Demo> || std::is_same_v<T, GameDemo>) {
          EngineStatus status;
          status.source = StatusSource::Demo;
          status.messageKey = "conn.msg.demo";
          return status;
        } else if constexpr (std::is_same_v<T, Replay>) {
          EngineStatus status;
          status.source = StatusSource::Replay;
          status.replay = recorder::replay::replay_state(s.player, state.env.clock->now());
          return status;
        } else if constexpr (std::is_same_v<T, GameLive>) {
          return games::source::game_source_status(s.source);
        } else if constexpr (std::is_same_v<T, Detecting>) {
          return games::source::detection_status(s.detector);
        } else {  // Idle and Gt7ReopenAt: no source runs
          // The held copy is needed because emit_status overwrites `state.status` each time;
          // without it a closing message would give way to idle at the next status.
          return state.held_status ? *state.held_status : idle_status();
        }
      },
      state.source);
}

}  // namespace

// Gt7Live, GameLive, Detecting and Gt7ReopenAt share the last branch, where the flag decides: a
// slot waiting in Gt7ReopenAt reports Live while `state.live` is true and None once it is cleared.
status::StatusSource source_kind(const EngineState& state) {
  return std::visit(
      [&state](const auto& s) {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, Gt7Demo> || std::is_same_v<T, GameDemo>)
          return StatusSource::Demo;
        else if constexpr (std::is_same_v<T, Replay>)
          return StatusSource::Replay;
        else if constexpr (std::is_same_v<T, Idle>)
          return StatusSource::None;
        else
          return state.live ? StatusSource::Live : StatusSource::None;
      },
      state.source);
}

bool handle_command(EngineState& state, Command command) {
  if (std::holds_alternative<command::Shutdown>(command.body)) return false;
  if (std::holds_alternative<command::RequestSnapshot>(command.body)) emit_snapshot(state);
  // The other commands take effect as their operations land; until then they change nothing
  // (an internal command's reply is dropped unanswered, which its waiter sees at once).
  return true;
}

void emit_status(EngineState& state) {
  EngineStatus status = source_status(state);
  // While detecting, the game stays as detection_status gave it; for other sources the engine's
  // game replaces whatever the record held, a held status included.
  if (!std::holds_alternative<Detecting>(state.source)) status.game = state.game;
  state.status = std::move(status);
  state.host->status(state.status);
  state.last_status_at = state.env.clock->now();
}

// `current` is null while no track is identified, and then no entry is marked. Without a library
// the empty list is still sent.
void emit_tracks(EngineState& state) {
  std::vector<events::TrackListEntry> entries;
  const track::geometry::TrackRecord* current = state.session.identified_track();
  if (state.session.track_library) {
    for (const track::geometry::TrackRecord& track : state.session.track_library->tracks())
      entries.push_back(events::track_list_entry(track, current && current->id == track.id));
  }
  state.host->tracks(entries);
}

void emit_meta(EngineState& state) {
  events::MetaChannels meta;
  // When an id occurs twice in the list, the later text wins.
  for (const games::TextChannel& channel : state.text_channels)
    meta.insert_or_assign(channel.first, channel.second);
  state.host->meta(meta);
}

void emit_snapshot(EngineState& state) {
  emit_status(state);
  state.host->session(session::live::live_session_snapshot(state.session));
  emit_tracks(state);
  emit_meta(state);
  // The kind is stamped before publishing because the host receives the frame as it stands at that
  // call. Publishing here uses up a sequence number: after frame 41 the snapshot's frame is 42.
  state.frame.source = static_cast<std::uint8_t>(source_kind(state));
  publish_frame(state);
  state.host->standings(state.standings);
  // Recorded along with the instant, so that the state tells what the host was last given.
  state.published_standings = state.standings;
  state.last_standings_at = state.env.clock->now();
}

void stop_source(EngineState& state) {
  state.source = Idle{};
  state.live = false;
}

void finish_engine(EngineState& state) { stop_source(state); }

void open_live_source(EngineState& state, const platform::IpAddress& address) {
  gt7::udp::Gt7SourceOptions options;
  options.console = address;
  options.heartbeat_interval_ms = state.start.settings.heartbeatIntervalMs;
  options.local_port = state.start.gt7_local_port;
  options.console_port = state.start.gt7_console_port;
  options.mode = state.packet_mode;
  Gt7Live live{gt7::udp::Gt7Link({state.env.clock, state.env.sockets, state.env.adapters})};
  // The link is connected while still a local and enters the slot only afterwards; that move is
  // also what destroys the source held there before.
  live.link.connect(options, state.start.settings.autoReconnect);
  state.gt7.reset();
  state.source = std::move(live);
  state.live = true;
}

// Only values and time start over. `frame.seq` runs on, so after frame 500 of the old session the
// first published frame of the new one is 501.
void start_new_session(EngineState& state, track::library::TrackLibrary library) {
  state.session = session::live::new_live_session(std::move(library), state.start.settings);
  state.frame.v = normalized::absent_values();
  state.frame.t = 0;
  state.gt7.reset();
}

// State and game are read from the current status before it is replaced. The record is copied into
// `state.status` first and moved into `held_status` last; the other way round the copy would come
// from a moved-from record.
void close_with_status_key(EngineState& state, std::string key) {
  EngineStatus shown;
  shown.state = state.status.state;
  shown.game = state.status.game;
  shown.messageKey = std::move(key);
  state.status = shown;
  state.held_status = std::move(shown);
  state.live = false;
  state.source = Idle{};
}

void publish_frame(EngineState& state) {
  ++state.frame.seq;
  state.host->frame(state.frame);
}

// An outcome other than Processed leaves the layout and sequence number alone and sends nothing.
// With `publish` false the frame is still updated, which lets samples be fed without the host
// seeing them.
void process_gt7_frame(EngineState& state, bool publish) {
  const auto step = state.gt7.process(state.frame, state.start.settings);
  if (step.outcome != gt7::pipeline::StepOutcome::Processed) return;
  state.last_layout = state.gt7.packet().type;
  if (publish) publish_frame(state);
}

void process_game_frame(EngineState& state, const games::GameFrame& frame, bool publish,
                        double /*frame_ms*/) {
  state.frame.v = frame.values;
  state.frame.cap = 4;
  // An empty list means nothing new, so the earlier texts stay. Standings differ: an absent list
  // keeps the old one, while a present but empty list clears it.
  if (!frame.meta.empty()) state.text_channels = frame.meta;
  if (frame.standings) state.standings = *frame.standings;
  if (publish) publish_frame(state);
}

void replay_sample(EngineState& state, const recorder::file::RecordedSample& sample, bool publish) {
  // With a replay in the slot the recording's own game picks the decoder, since `state.game` may
  // name another; without one the engine's game decides.
  const auto* player = std::get_if<Replay>(&state.source);
  const bool gt7 =
      player ? player->player.meta.game == model::GameId::Gt7 : state.game == model::GameId::Gt7;
  if (gt7) {
    // `kind` indexes kPacketTypes below, so a value equal to the count is already out of range and
    // the sample is dropped.
    if (sample.kind >= gt7::protocol::raw::kPacketTypeCount) return;
    if (!state.gt7.receive_deciphered(sample.payload,
                                      gt7::protocol::raw::kPacketTypes[sample.kind]))
      return;
    process_gt7_frame(state, publish);
    return;
  }
  auto frame =
      recorder::frame::decode_recorded_frame(std::span<const std::uint8_t>(sample.payload));
  if (!frame) return;  // a sample that does not decode is skipped
  process_game_frame(state, *frame, publish, static_cast<double>(sample.time_ms));
}

}  // namespace varnell_core::engine::loop
