/*
 * Applies one command at a time to the engine state. handle_command drops what maintenance does
 * not allow, then picks the handler by the command's type. Commands that change the source stop
 * the old one, set the game and start a new session before they fill the source slot, so the new
 * source never feeds the old session. Results leave through the host as statuses and notices, or
 * through the command's own reply. Entering maintenance stops the source, optionally finishes the
 * recorder, and then answers through the session writer.
 */
#include <type_traits>
#include <utility>

#include "engine/command/console_ip.h"
#include "engine/loop/engine_loop.h"
#include "engine/loop/engine_operations.h"
#include "engine/loop/recorder_link.h"
#include "games/demo/game_demo.h"
#include "games/source/game_detector.h"
#include "games/source/game_source.h"
#include "log/log.h"
#include "recorder/replay/replay_player.h"

namespace varnell_core::engine::loop {
namespace {

namespace cmd = command;
using events::Notice;
using model::ConnectionState;
using model::EngineStatus;
using model::StatusSource;

constexpr std::uint16_t kFirstUserPort = 1024;
// The detection ports used when the command names none, or one below kFirstUserPort.
constexpr std::uint16_t kF1DetectPort = 20777;
constexpr std::uint16_t kForzaDetectPort = 5300;
constexpr std::string_view kDemoTrackName = "DEMO Circuit";

void error_notice(EngineState& state, std::string key, std::string detail) {
  state.host->notice({Notice::Error{std::move(key), std::move(detail)}});
}

// A port below 1024 counts as not given: 80 yields none, 1024 passes. The type itself caps the
// range at 65535.
std::optional<std::uint16_t> user_port(std::optional<std::uint16_t> port) {
  if (port && *port >= kFirstUserPort) return port;
  return std::nullopt;
}

// Hands on the engine's own clock, sockets and map opener, so a game source runs on the same time
// and transport as the engine, including a manual clock.
games::source::SourceEnvironment source_env(const EngineState& state) {
  games::source::SourceEnvironment env;
  env.clock = state.env.clock;
  env.sockets = state.env.sockets;
  env.open_map = state.env.open_map;
  return env;
}

// The failure of a source command, shown (and held) until the next source command.
void hold_failure(EngineState& state, std::string key, model::GameId game) {
  // Only the message key and the game are set; the rest keeps its defaults. The status is copied
  // to the published one first because the second assignment moves it away. Nothing is sent from
  // here.
  EngineStatus failed;
  failed.messageKey = std::move(key);
  failed.game = game;
  state.published.status = failed;
  state.published.held_status = std::move(failed);
}

// The previous source ended, `game` the engine's, a new live session on its tracks.
void new_source(EngineState& state, model::GameId game) {
  // Stopped first, while state.game and the session are still those of the old source. The game is
  // set before the session starts, and the track library is loaded for that same game.
  stop_source(state);
  state.game = game;
  start_new_session(state, load_game_track_library(state.start, game));
}

void connect_live(EngineState& state, const std::optional<std::string>& ip,
                  gt7::protocol::raw::PacketMode mode) {
  // The switch comes before the address check, so a missing or unusable address still ends the
  // previous source and leaves a new GT7 session.
  new_source(state, model::GameId::Gt7);
  // Kept in the state because connect_game passes it back in when GT7 is chosen without a mode.
  state.packet_mode = mode;
  // A missing address and one that does not parse both become none and end in the same failure.
  const auto address = ip ? cmd::parse_console_ip(*ip) : std::nullopt;
  if (!address || !cmd::usable_console_address(*address)) {
    hold_failure(state, "conn.msg.ipRequired", model::GameId::Gt7);
    error_notice(state, "error.ipRequired", "");
    return;
  }
  state.slot.kind = StatusSource::Live;
  open_live_source(state, *address);
}

void connect_game(EngineState& state, const cmd::ConnectGame& c) {
  if (c.game == model::GameId::Gt7) {
    connect_live(state, c.ip, state.packet_mode);
    return;
  }
  // Read before the switch, but a rejected port stops nothing: it reaches the opener as none.
  const auto port = user_port(c.port);
  new_source(state, c.game);
  const auto ip = c.ip ? cmd::parse_console_ip(*c.ip) : std::nullopt;
  auto opened = games::source::open_game_source(c.game, port, ip, source_env(state));
  const std::string game(model::game_id_str(c.game));
  if (opened) {
    log::info(kEngineLog, "game source open: " + game);
    state.slot.kind = StatusSource::Live;
    state.slot.source = GameLive{std::move(opened).value()};
  } else {
    // Copied, because the key goes to the log, the held status and the notice.
    const std::string key = opened.error();
    log::warn(kEngineLog, "cannot open " + game + ": " + key);
    hold_failure(state, key, c.game);
    // The status carries the opener's key as it is. The notice has its own key for a missing PC
    // address and "error.gameOpen" for every other failure, with the opener's key as the detail in
    // both cases.
    error_notice(state, key == "conn.msg.pcIpRequired" ? "error.pcIpRequired" : "error.gameOpen",
                 key);
  }
  // Reached on success and on failure, after the slot or the held status has been set.
  emit_status(state);
}

void detect_game(EngineState& state, const cmd::DetectGame& c) {
  // Each port falls back on its own: an f1Port of 80 becomes 20777, while a forzaPort of 5400 is
  // kept.
  const std::uint16_t f1 = user_port(c.f1Port).value_or(kF1DetectPort);
  const std::uint16_t forza = user_port(c.forzaPort).value_or(kForzaDetectPort);
  // The command names no game, so the session starts under GT7 and its track library.
  new_source(state, model::GameId::Gt7);
  state.slot.kind = StatusSource::Live;
  state.slot.source =
      Detecting{games::source::open_detection_sockets(f1, forza, source_env(state))};
  emit_status(state);
}

void find_playstation(EngineState& state) {
  // With a GT7 link that already has a source, the search runs over that link, and the session and
  // source stay. Otherwise a new GT7 source is opened without an address.
  if (auto* live = std::get_if<Gt7Live>(&state.slot.source); live && live->link.source()) {
    gt7::udp::start_playstation_search(*live->link.source());
    return;
  }
  new_source(state, model::GameId::Gt7);
  state.slot.kind = StatusSource::Live;
  open_live_source(state, std::nullopt);
}

void start_demo(EngineState& state, const cmd::StartDemo& c) {
  // Does not go through new_source, which would load the game's stored track library; the demo
  // session must get the folderless one built here.
  stop_source(state);
  state.game = c.game.value_or(model::GameId::Gt7);
  track::library::TrackLibrary demo_tracks;  // no folder: nothing learned in a demo is saved
  // Must come before the library is moved into the session.
  demo_tracks.set_new_track_name(std::string(kDemoTrackName));
  start_new_session(state, std::move(demo_tracks));
  state.slot.kind = StatusSource::Demo;
  const Instant now = state.env.clock->now();
  // The packet type matters for GT7 alone, with C when none is given; other games ignore it.
  if (state.game == model::GameId::Gt7) {
    state.slot.source = Gt7Demo{
        gt7::demo::build_demo_track(c.packet.value_or(gt7::protocol::raw::PacketType::C)), now};
  } else {
    state.slot.source = GameDemo{games::demo::start_game_demo(state.game, *state.env.clock), now};
  }
}

void load_replay(EngineState& state, const cmd::LoadReplay& c) {
  // Loaded before anything is stopped, so that a file that cannot be opened costs neither the
  // source nor the session.
  auto player = recorder::replay::load_replay(c.path, *state.env.clock);
  if (!player) {  // the running source goes on
    error_notice(state, "error.replayOpen", player.error());
    return;
  }
  // Reads the game from the player before the player is moved into the slot below.
  new_source(state, player->meta.game);
  state.slot.kind = StatusSource::Replay;
  state.slot.source = Replay{std::move(player).value()};
}

void disconnect(EngineState& state) {
  stop_source(state);
  // Cleared after the source has stopped and then published, so that the shell does not keep
  // showing the last values.
  state.frame.clear();
  publish_frame(state);
}

void stop_recording(EngineState& state) {
  if (!state.recording.recorder) return;
  state.recording.recorder->send({recorder::RecorderMsg::Stop{}});  // a recorder gone: ignored
  // Taken before the path is cleared below, because the notice needs it. Clearing it also ends the
  // "update.recording" answer of busy_reason.
  auto path = state.recording.recorder->active_path();
  state.recording.recorder->set_active_path(std::nullopt);
  // No recording was active: the Stop has been sent, but the start time stays as it is and no
  // notice goes out.
  if (!path) return;
  state.recording.recording_started_at.reset();
  state.host->notice({Notice::RecordingStopped{path->string()}});
}

void set_settings(EngineState& state, model::EngineSettings next) {
  // A GT7 link already in the slot gets the new values here, without being reopened.
  if (auto* live = std::get_if<Gt7Live>(&state.slot.source)) {
    live->link.set_heartbeat_interval(next.heartbeatIntervalMs);  // clamped by the link
    // The loop closes a lost link or keeps it by the switch in force when the loss comes.
    live->link.set_auto_reconnect(next.autoReconnect);
  }
  // The voice must read the settings before the next line moves them away.
  state.voice.on_settings(next);
  state.start.settings = std::move(next);
}

// Max's answer on the engine's frame, standings and clock; a level he was asked for becomes
// the engineer's and the settings' before the answer leaves.
void max_heard(EngineState& state, const cmd::MaxHeard& c) {
  auto heard = state.voice.on_heard(c.text, c.comments, state.frame.v, state.memory.standings,
                                    state.frame.t);
  // No answer to this text: neither the level nor the host is touched.
  if (!heard) return;
  if (heard->level) state.start.settings.engineerLevel = *heard->level;
  send_max_answer(*state.host, std::move(heard->call));
}

// The link opened again on its console; the live session, the game and a recording go on.
void reconnect(EngineState& state) {
  auto* live = std::get_if<Gt7Live>(&state.slot.source);
  if (!live || !live->link.source() || !live->link.source()->console()) return;
  // Copied out of the link, because emptying the slot on the next line destroys the link that
  // holds it. The old link is thus gone before the new one opens. Without a GT7 link or a known
  // console nothing happens.
  const platform::IpAddress console = *live->link.source()->console();
  state.slot.source = Idle{};
  open_live_source(state, console);
}

// What maintenance still applies.
bool applies_in_maintenance(const cmd::CommandBody& body) {
  // A list of what is let through: a new command type is dropped during maintenance until it is
  // added here.
  return std::holds_alternative<cmd::RetryPersistence>(body) ||
         std::holds_alternative<cmd::RequestSnapshot>(body) ||
         std::holds_alternative<cmd::EnterMaintenance>(body) ||
         std::holds_alternative<cmd::EnterMaintenanceFlushRecorder>(body) ||
         std::holds_alternative<cmd::LeaveMaintenance>(body) ||
         std::holds_alternative<cmd::QueryBusy>(body) ||
         std::holds_alternative<cmd::EnterMaintenanceIfIdle>(body) ||
         std::holds_alternative<cmd::Shutdown>(body);
}

}  // namespace

std::optional<std::string> busy_reason(const SourceSlot& slot, const RecordingLink& recording,
                                       const StoredSessionLink& stored, bool running) {
  // An active recording is reported first, whatever the source. Otherwise only a live source
  // counts as busy, and only while running or with a stored session open: a running demo or replay
  // gives none.
  if (recording.recorder && recording.recorder->active_path()) return "update.recording";
  if (slot.kind == StatusSource::Live && (running || stored.stored_session_id))
    return "update.session";
  return std::nullopt;
}

void send_max_answer(host::EngineHost& host, model::EngineerCall call) { host.engineer(call); }

void enter_maintenance(EngineState& state, cmd::CommandReply reply, bool finish) {
  // Stays set when finishing the recorder fails below; in this file only LeaveMaintenance clears
  // it. The reply is used exactly once on each path: for the failure, for success without a
  // writer, or by the barrier.
  state.maintenance = true;
  stop_source(state);
  if (finish) {
    // With finish asked for, a missing recorder counts as a failure and gets the text of a closed
    // channel.
    auto failed = state.recording.recorder
                      ? finish_recording(*state.recording.recorder)
                      : std::optional<std::string>("sending on a closed channel");
    if (failed) {
      reply.send(std::move(failed));
      emit_snapshot(state);
      return;
    }
  }
  // Without a writer there is no stored work to wait for, so none, meaning success, is sent at
  // once.
  if (!state.stored.writer) {
    reply.send(std::nullopt);
  } else if (auto back = state.stored.writer->barrier(std::move(reply))) {
    // The barrier handed the reply back instead of taking it, so the failure is answered here and
    // the caller is not left waiting.
    back->send("sending on a closed channel");
  }
  // Sent once the reply is answered or handed to the writer; it does not wait for the barrier.
  emit_snapshot(state);
}

bool handle_command(EngineState& state, Command command) {
  // A dropped command returns true because false would end the engine loop.
  if (state.maintenance && !applies_in_maintenance(command.body)) return true;  // dropped
  bool go_on = true;
  // The body is visited as a mutable value, so branches can move settings, boundaries and replies
  // out of it. The chain has no final else: a command type without a branch is accepted and does
  // nothing.
  std::visit(
      [&state, &go_on](auto& c) {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, cmd::ConnectLive>) {
          connect_live(state, c.ip, c.mode);
        } else if constexpr (std::is_same_v<T, cmd::Disconnect>) {
          disconnect(state);
        } else if constexpr (std::is_same_v<T, cmd::FindPlayStation>) {
          find_playstation(state);
        } else if constexpr (std::is_same_v<T, cmd::StartDemo>) {
          start_demo(state, c);
        } else if constexpr (std::is_same_v<T, cmd::ConnectGame>) {
          connect_game(state, c);
        } else if constexpr (std::is_same_v<T, cmd::DetectGame>) {
          detect_game(state, c);
        } else if constexpr (std::is_same_v<T, cmd::LoadReplay>) {
          load_replay(state, c);
        } else if constexpr (std::is_same_v<T, cmd::ReplayPlay>) {
          const auto* replay = std::get_if<Replay>(&state.slot.source);
          // Play at the end starts over. With 500 samples, next at 500 seeks to 0 just as
          // ReplayRestart does, while next at 499 resumes from there.
          if (replay && replay->player.next >= replay->player.samples.size())
            replay_seek(state, 0, true);
          else
            replay_play(state);
        } else if constexpr (std::is_same_v<T, cmd::ReplayPause>) {
          if (auto* replay = std::get_if<Replay>(&state.slot.source))
            recorder::replay::pause_replay(replay->player, *state.env.clock);
          // Sent even when no replay is loaded.
          emit_status(state);
        } else if constexpr (std::is_same_v<T, cmd::ReplaySpeed>) {
          if (auto* replay = std::get_if<Replay>(&state.slot.source))
            recorder::replay::set_replay_speed(replay->player, c.speed, *state.env.clock);
          emit_status(state);
        } else if constexpr (std::is_same_v<T, cmd::ReplayRestart>) {
          replay_seek(state, 0, true);
        } else if constexpr (std::is_same_v<T, cmd::ReplaySeek>) {
          replay_seek(state, c.ms, false);
        } else if constexpr (std::is_same_v<T, cmd::SetSettings>) {
          set_settings(state, std::move(c.settings));
        } else if constexpr (std::is_same_v<T, cmd::RetryPersistence>) {
          if (state.stored.writer) state.stored.writer->retry();  // a writer gone: dropped
        } else if constexpr (std::is_same_v<T, cmd::RequestSnapshot>) {
          // The engine's own snapshot goes out first; the writer is then asked for its part.
          emit_snapshot(state);
          if (state.stored.writer) state.stored.writer->snapshot();
        } else if constexpr (std::is_same_v<T, cmd::StartRecording>) {
          start_recording(state);
        } else if constexpr (std::is_same_v<T, cmd::StopRecording>) {
          stop_recording(state);
        } else if constexpr (std::is_same_v<T, cmd::SetAutoRecord>) {
          state.auto_record = c.enabled;
        } else if constexpr (std::is_same_v<T, cmd::MaxHeard>) {
          max_heard(state, c);
        } else if constexpr (std::is_same_v<T, cmd::Reconnect>) {
          reconnect(state);
        } else if constexpr (std::is_same_v<T, cmd::EnterMaintenance>) {
          enter_maintenance(state, std::move(c.reply), false);
        } else if constexpr (std::is_same_v<T, cmd::EnterMaintenanceFlushRecorder>) {
          enter_maintenance(state, std::move(c.reply), true);
        } else if constexpr (std::is_same_v<T, cmd::LeaveMaintenance>) {
          // Only the flag changes; the source stopped on entry is not started again.
          state.maintenance = false;
        } else if constexpr (std::is_same_v<T, cmd::QueryBusy>) {
          c.reply.send(busy_reason(state.slot, state.recording, state.stored, state.running));
        } else if constexpr (std::is_same_v<T, cmd::EnterMaintenanceIfIdle>) {
          // When busy, the reason is the reply and nothing changes. Check and entry happen within
          // one command on the engine thread, so no other command can start a recording between
          // them.
          if (auto reason = busy_reason(state.slot, state.recording, state.stored, state.running))
            c.reply.send(std::move(reason));
          else
            enter_maintenance(state, std::move(c.reply), true);
        } else if constexpr (std::is_same_v<T, cmd::Shutdown>) {
          // The one branch that makes the function return false.
          go_on = false;
        } else if constexpr (std::is_same_v<T, cmd::ResetSession>) {
          reset_session_command(state);
        } else if constexpr (std::is_same_v<T, cmd::SetReference>) {
          set_reference_command(state, c);
        } else if constexpr (std::is_same_v<T, cmd::SetStoredReference>) {
          set_stored_reference_command(state, c);
        } else if constexpr (std::is_same_v<T, cmd::SetSectors>) {
          set_sectors_command(state, std::move(c.boundaries));
        } else if constexpr (std::is_same_v<T, cmd::TrackRename> ||
                             std::is_same_v<T, cmd::TrackDelete> ||
                             std::is_same_v<T, cmd::TrackDuplicate> ||
                             std::is_same_v<T, cmd::TrackSetSectors> ||
                             std::is_same_v<T, cmd::TrackImport> ||
                             std::is_same_v<T, cmd::TrackExport> ||
                             std::is_same_v<T, cmd::TrackPacksChanged>) {
          track_command(state, c);
        }
      },
      command.body);
  return go_on;
}

}  // namespace varnell_core::engine::loop
