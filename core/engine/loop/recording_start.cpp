// Starting a recording of the live source.
#include <filesystem>
#include <string>
#include <system_error>

#include "cars/car_catalog.h"
#include "engine/loop/engine_operations.h"
#include "engine/loop/recorder_link.h"
#include "games/pipeline/source_identity.h"
#include "log/log.h"
#include "storage/library/recording_path.h"
#include "varnell_core.h"

namespace varnell_core::engine::loop {

// Describes the recording as things stand at its start. GT7 recordings hold packets and get format
// version 1; those of other games hold whole frames and get version 2.
recorder::file::RecordingMeta recording_meta(const session::live::LiveSession& session,
                                             const GameFrameMemory& memory, model::GameId game,
                                             gt7::protocol::raw::PacketMode packet_mode,
                                             std::int64_t unix_ms) {
  const bool gt7 = game == model::GameId::Gt7;
  recorder::file::RecordingMeta meta;
  meta.formatVersion = gt7 ? 1 : 2;
  meta.game = game;
  meta.appVersion = varnell_core::version();
  meta.startedUnixMs = unix_ms;
  meta.sessionId = session.session_id;
  meta.carCode = car_code(memory, game);
  if (gt7 && memory.previous_packet)
    meta.category = gt7::protocol::raw::packet_text(*memory.previous_packet);
  const auto name = games::pipeline::text_channel_value(memory.text_channels, "vehicle.carName");
  // The name given by the source wins; the catalog name for the car code is the fallback.
  meta.carName = name ? std::string(*name) : cars::gt7_car_name(meta.carCode);
  meta.packetMode = std::string(gt7::protocol::raw::packet_mode_text(packet_mode));
  meta.source = "live";
  meta.trackName = session_track_name(session, memory);
  return meta;
}

// A source that is not live is refused with a notice, while a missing recorder, a recording
// already running or a missing data directory ends the call silently.
void start_recording(EngineState& state) {
  if (state.slot.kind != model::StatusSource::Live) {
    state.host->notice({events::Notice::Error{"error.recordLiveOnly", ""}});
    return;
  }
  if (!state.recording.recorder || state.recording.recorder->active_path() || !state.start.data_dir)
    return;
  const std::filesystem::path folder = storage::library::recordings_folder(*state.start.data_dir);
  std::error_code ignored;  // a folder that cannot be made fails in the recorder's open
  std::filesystem::create_directories(folder, ignored);
  const std::int64_t now_ms = state.env.clock->unix_ms();
  // The wall time in ms names the file and also goes into the meta: a start at 5000 gives
  // session-5000.gt7rec.
  const std::filesystem::path path = folder / ("session-" + std::to_string(now_ms) + ".gt7rec");
  // Noted before open_stored_session can change the id, so that the separate path message below
  // goes only to a session that was already stored.
  const bool had_stored_session = state.stored.stored_session_id.has_value();
  if (!send_recorder_start(
          *state.recording.recorder, path,
          recording_meta(state.session, state.memory, state.game, state.packet_mode, now_ms)))
    log::warn(kEngineLog, "recorder gone: the recording " + path.string() + " is not written");
  // recording_ms counts from this instant of the engine clock; now_ms serves only the name and the
  // meta.
  state.recording.recording_started_at = state.env.clock->now();
  // Makes the next recorded game frame carry the current texts and standings.
  state.recording.resend_recording_items = true;
  if (state.running) open_stored_session(state);
  if (had_stored_session) send_recording_path(state.stored, state.recording);
  state.host->notice({events::Notice::RecordingStarted{path.string()}});
}

}  // namespace varnell_core::engine::loop
