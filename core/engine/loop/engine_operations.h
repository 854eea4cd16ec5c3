#pragma once

// The engine's operations on its state that the loop calls, each on the engine thread.
// Command handling applies Shutdown and RequestSnapshot; the status is the held or idle
// record (or the source's own); frame processing runs a GT7 packet through its pipeline or
// copies a game frame, and publishes. The session, source switching, recording and storage
// sides of these operations grow around the same calls.

#include <string>

#include "engine/command/command.h"
#include "engine/loop/engine_state.h"
#include "games/game_frame.h"
#include "platform/ip_address.h"
#include "recorder/file/recording.h"
#include "track/library/track_library.h"

namespace varnell_core::engine::loop {

// The log target of the engine's lines.
inline constexpr std::string_view kEngineLog = "varnell_core::engine";

// Applies one command; false only for Shutdown (the engine ends).
bool handle_command(EngineState& state, Command command);

// The status of the current source as the "status" event (the held status or a fresh idle
// one while no source runs), its `game` the engine's; sets `last_status_at`.
void emit_status(EngineState& state);

// The six events of a snapshot, in this order: status, session, tracks, meta, frame and the
// standings (without their change and 500 ms checks). Changes nothing else.
void emit_snapshot(EngineState& state);

// The learned tracks of the session's library, the session's own marked current.
void emit_tracks(EngineState& state);
// The text channels of the current source by id.
void emit_meta(EngineState& state);

// Stops the current source; the state becomes Idle and not live.
void stop_source(EngineState& state);
// The end of the engine: the source stopped.
void finish_engine(EngineState& state);

// Opens the GT7 link to `address` on the engine's GT7 ports; the source becomes Gt7Live
// (a failed open shows in the link's status and is tried again by the link).
void open_live_source(EngineState& state, const platform::IpAddress& address);

// A new live session over `library`: the frame values absent, the session time 0, the
// derived memory empty.
void start_new_session(EngineState& state, track::library::TrackLibrary library);

// Gives the source up with a status that keeps the connection state and game of the current
// one, no source, `key` as message key; it is held while no source runs.
void close_with_status_key(EngineState& state, std::string key);

// The GT7 packet waiting in `state.gt7` (received or received deciphered) into the frame,
// published when `publish`.
void process_gt7_frame(EngineState& state, bool publish);
// One frame of another game, `frame_ms` after the engine's clock origin.
void process_game_frame(EngineState& state, const games::GameFrame& frame, bool publish,
                        double frame_ms);
// One recorded sample: a GT7 packet (kind = layout) or a game frame record.
void replay_sample(EngineState& state, const recorder::file::RecordedSample& sample, bool publish);

// The frame as the "frame" event, its sequence number one higher; its source code is the one
// the stepping source set.
void publish_frame(EngineState& state);

// The source kind of the current source (also `session.source`).
status::StatusSource source_kind(const EngineState& state);

}  // namespace varnell_core::engine::loop
