/*
 * Opens, stops and closes sources and resets the engine's state for a new session. stop_source
 * ends what hangs on a source, namely the recording and the stored session, before it empties the
 * slot. start_new_session leaves the slot alone and clears what was gathered from frames. A failed
 * open or a close with a message is kept in held_status, which is shown while the slot is Idle,
 * until stop_source clears it or another message replaces it.
 */
#include <utility>

#include "engine/loop/engine_operations.h"
#include "log/log.h"
#include "platform/ip_address.h"

namespace varnell_core::engine::loop {
namespace {

using model::ConnectionState;
using model::EngineStatus;
using model::StatusSource;

std::string target_text(const std::optional<platform::IpAddress>& target) {
  return target ? platform::ip_text(*target) : std::string("none");
}

}  // namespace

void stop_source(EngineState& state) {
  state.published.held_status.reset();
  if (state.recording.recorder) {
    state.recording.recorder->send(
        {recorder::RecorderMsg::Stop{}});  // a recorder gone: nothing to stop
    // The path is cleared before the notice goes out, and a second stop finds none, so
    // RecordingStopped is told once per recording.
    if (auto path = state.recording.recorder->active_path()) {
      state.recording.recorder->set_active_path(std::nullopt);
      state.host->notice({events::Notice::RecordingStopped{path->string()}});
    }
  }
  // The stored session ends with the source: its race end and End go to the writer.
  if (state.stored.stored_session_id)
    end_live_session(state.stored, *state.env.clock, *state.stored.stored_session_id);
  state.slot.source = Idle{};  // the source's sockets and views close with it
  state.slot.kind = StatusSource::None;
}

// Takes over the given library and starts with absent values. The settings and the packet mode
// stay as they are.
void start_new_session(EngineState& state, track::library::TrackLibrary library) {
  state.session = session::live::new_live_session(std::move(library), state.start.settings);
  state.gt7.reset();
  state.frame.v = normalized::absent_values();
  state.frame.cap = 0;
  state.frame.t = 0;
  state.voice.on_new_session();
  state.last_layout.reset();
  state.memory.last_frame_at.reset();
  state.published.session_counter_sent = 0;
  // This forgets the id without sending an End. Where a stored session is open, stop_source or
  // end_live_session has to run first.
  state.stored.stored_session_id.reset();
  state.memory.previous_game_time.reset();
  state.memory.text_channels.clear();
  state.memory.standings.clear();
  state.memory.identity = {};
  state.memory.game_derived.reset();
  state.memory.previous_packet.reset();
  state.memory.last_car_code.reset();
  state.memory.last_session_key.reset();
  state.stored.context_dirty = false;
  state.stored.race.reset();  // race tracking ends with the session
  state.stored.last_context.reset();
  // While running is false, refresh_stored_session does nothing for the new session.
  state.running = false;
  state.paused = false;
  publish_standings(state.published, state.memory, *state.host, *state.env.clock,
                    true);  // the windows see the empty standings at once
}

// Opens a GT7 link to the target, or with no target leaves the console unset in the options. On
// success slot.kind is not touched, so the caller has to set it.
void open_live_source(EngineState& state, const std::optional<platform::IpAddress>& target) {
  gt7::udp::Gt7SourceOptions options;
  options.console = target;
  options.heartbeat_interval_ms = state.start.settings.heartbeatIntervalMs;
  options.local_port = state.start.gt7_local_port;
  options.console_port = state.start.gt7_console_port;
  options.mode = state.packet_mode;
  const bool auto_reconnect = state.start.settings.autoReconnect;
  Gt7Live live{gt7::udp::Gt7Link({state.env.clock, state.env.sockets, state.env.adapters})};
  const auto error = live.link.connect(options, auto_reconnect);
  // The decoder starts afresh whether or not the open succeeded.
  state.gt7.reset();
  if (!error) {
    log::info(kEngineLog, "live source open (target " + target_text(target) + ", mode " +
                              std::string(gt7::protocol::raw::packet_mode_text(state.packet_mode)) +
                              ")");
    state.slot.source = std::move(live);
    return;
  }
  // The link has logged the failure; the engine holds it as the status until the next
  // source command.
  EngineStatus failed;
  failed.source = StatusSource::Live;
  failed.state = error->port_busy ? ConnectionState::UDP_PORT_BUSY : ConnectionState::DISCONNECTED;
  if (target) failed.psIp = platform::ip_text(*target);
  failed.localPort = state.start.gt7_local_port;
  failed.mode = state.packet_mode;
  failed.messageKey = error->port_busy ? "conn.msg.portBusy" : "conn.msg.socketError";
  failed.game = model::GameId::Gt7;
  // Stored twice because the two outcomes below read it from different places: a waiting
  // Gt7ReopenAt reports published.status, an Idle slot reports held_status.
  state.published.status = failed;
  state.published.held_status = std::move(failed);
  // A retry needs a fixed address as well as autoReconnect. In that case slot.kind stays, while
  // without a retry it falls back to None.
  if (target && auto_reconnect) {
    state.slot.source = Gt7ReopenAt{state.env.clock->now() + kGt7OpenRetry, *target};
    return;
  }
  state.slot.source = Idle{};
  state.slot.kind = StatusSource::None;
}

void finish_engine(EngineState& state) {
  // Runs before the writer closes, so that the race end and the End message can still be sent over
  // its channel.
  stop_source(state);
  if (state.stored.writer) {
    state.stored.writer->close_and_join();
    state.stored.writer.reset();
  }
}

// Replaces the status with a bare one that keeps the last state and game and adds the message key.
// It does not stop a recording or end the stored session; stop_source does that.
void close_with_status_key(SourceSlot& slot, Publishing& published, std::string key) {
  EngineStatus shown;
  shown.state = published.status.state;
  shown.game = published.status.game;
  shown.messageKey = std::move(key);
  published.status = shown;
  published.held_status = std::move(shown);
  slot.kind = StatusSource::None;
  slot.source = Idle{};
}

}  // namespace varnell_core::engine::loop
