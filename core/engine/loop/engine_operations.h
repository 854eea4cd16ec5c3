#pragma once

// The engine's operations on its state, each on the engine thread: the commands
// (`handle_command` and the maintenance and busy answers), the source switching (stop, new
// session, the GT7 link's open with its failure record and reopen, the end), the status and
// snapshot events, the frame path (a GT7 packet, a game frame or a recorded sample into the
// live session and the published frame with its meta, standings and session events), the
// race observation, the recording link and the session writer's side of the live session.
//
// Each takes the parts of `EngineState` it reads or changes (the source slot, the recording
// link, the stored-session link, publishing, the game-frame memory, the live session) and the
// edges it uses (the host, the clock), so that its signature says what it can touch. Those
// that reach across most parts at once take the whole record: the commands, the source
// switching, the replay transport, the status and snapshot events, the frame path, the race
// observation, a recording's start, the session events and the stored session's opening and
// refresh.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/command/command.h"
#include "engine/loop/engine_state.h"
#include "games/game_frame.h"
#include "model/engineer_call.h"
#include "model/session_input.h"
#include "platform/ip_address.h"
#include "recorder/file/recording.h"
#include "session/live/live_session.h"
#include "session/race/race_tracker.h"
#include "session/records/race_records.h"
#include "storage/db/session_rows.h"
#include "track/library/track_library.h"

namespace varnell_core::engine::loop {

// The log target of the engine's lines.
inline constexpr std::string_view kEngineLog = "varnell_core::engine";

// A failed GT7 open with a console and auto-reconnect is tried again this much later.
inline constexpr std::chrono::seconds kGt7OpenRetry{3};
// A source that sent nothing for longer counts as silent (its frame is blanked); a game that
// reports itself paused counts as fresh for this long and its last frame is published again
// when older than the quiet hold.
inline constexpr std::chrono::milliseconds kFreshFor{1500};
inline constexpr std::chrono::seconds kPausedFreshFor{1800};
inline constexpr std::chrono::milliseconds kQuietHold{750};

// --- Commands ---------------------------------------------------------------------------

// Applies one command; false only for Shutdown (the engine ends). In maintenance only
// retryPersistence, requestSnapshot and the internal commands other than Reconnect are
// applied; every other command is dropped without a trace.
bool handle_command(EngineState& state, Command command);

// "update.recording" while a recording runs; else "update.session" while a live source runs
// and the car is on track (`running`) or a stored session is open; else none.
std::optional<std::string> busy_reason(const SourceSlot& slot, const RecordingLink& recording,
                                       const StoredSessionLink& stored, bool running);

// Maintenance on, the source stopped, with `finish` the recording finished (a failure is the
// answer); then the writer's barrier answers (none at once without a writer, "sending on a
// closed channel" when it has ended) and the snapshot goes out again.
void enter_maintenance(EngineState& state, command::CommandReply reply, bool finish);

// --- Session, reference and track commands ---------------------------------------------

// resetSession: the live session renewed in place, its start handled as a session event.
void reset_session_command(EngineState& state);
// setReference: the settings' reference mode, the lap pick and the reference chosen again,
// then the session event.
void set_reference_command(EngineState& state, const command::SetReference& c);
// setStoredReference: the stored session's context must be the live one's, its lap's
// samples are read on connections of their own; "reference.incompatibleContext",
// "reference.noSamples" or the session's refusal as error notices.
void set_stored_reference_command(EngineState& state, const command::SetStoredReference& c);
// setSectors: the session's sectors (and its learned track's), then session and tracks.
void set_sectors_command(EngineState& state, std::vector<double> boundaries);
// The live context has a game, car key and track key, and the stored session's context the
// same three.
bool stored_session_matches(const context::SessionContext& live,
                            const storage::db::StoredSession& stored);

// The track commands on the current game's library.
void track_command(EngineState& state, const command::TrackRename& c);
void track_command(EngineState& state, const command::TrackDelete& c);
void track_command(EngineState& state, const command::TrackDuplicate& c);
void track_command(EngineState& state, const command::TrackSetSectors& c);
void track_command(EngineState& state, const command::TrackImport& c);
void track_command(EngineState& state, const command::TrackExport& c);
void track_command(EngineState& state, const command::TrackPacksChanged& c);
// The tracks event, the session event, then the meta event when its map changed.
void after_track_change(EngineState& state);

// Max's answer (his call "max", critical) as an engineer event, whatever his quiet flag.
void send_max_answer(host::EngineHost& host, model::EngineerCall call);

// --- Sources ----------------------------------------------------------------------------

// Ends the current source: the held status cleared, Stop to the recorder (and the
// "recordingStopped" notice when one ran), the stored session ended, the source dropped;
// the slot Idle, the source kind none. The live session, the frame, the game and the packet
// mode stay.
void stop_source(EngineState& state);
// A new live session over `library`: the frame values absent, `cap` 0, the session time 0,
// the derived memory, layout, frame time and per-session state cleared, the engineer and Max
// reset, and the empty standings sent.
void start_new_session(EngineState& state, track::library::TrackLibrary library);
// Opens the GT7 link to `target` (none: a search of the local network); the caller has ended
// the previous source and set the source kind. A failure is held as the status record
// ("conn.msg.portBusy" / "conn.msg.socketError"); with a target and auto-reconnect the slot
// waits 3 s in Gt7ReopenAt, otherwise the source kind becomes none.
void open_live_source(EngineState& state, const std::optional<platform::IpAddress>& target);
// The end of the engine: the source stopped, the writer closed and joined.
void finish_engine(EngineState& state);

// Gives the source up with a status that keeps the connection state and game of the current
// one, no source, `key` as message key; it is held while no source runs.
void close_with_status_key(SourceSlot& slot, Publishing& published, std::string key);

// --- Replay control ---------------------------------------------------------------------

// Plays (or resumes) the replay, from the start when it had ended; then the status. Without a
// replay only the status.
void replay_play(EngineState& state);
// Moves the replay to `target_ms` (limited to 0 .. its duration): a forward seek feeds the
// samples in between, any other rebuilds the live session from the first sample; each
// unpublished. It plays on when `play` or when it played; one that then stands at its end
// starts again from 0 on a new session. Then frame, session, standings and status. Nothing
// without a replay.
void replay_seek(EngineState& state, double target_ms, bool play);

// --- Status and snapshot ----------------------------------------------------------------

// The status event: the record of the current source with `recording` and `game`, the
// connection notices on a change of state, the frame kept fresh (blanked when the source
// went silent, published for no source and for a paused game's quiet hold); sets
// `last_status_at`.
void emit_status(EngineState& state);
// The six events of a snapshot, in this order: status (without frame upkeep), session,
// tracks, meta, frame and the standings (forced).
void emit_snapshot(EngineState& state);
// The session event; its change counter and instant become the last sent.
void emit_session_event(Publishing& published, const session::live::LiveSession& session,
                        host::EngineHost& host, EngineClock& clock);

// The standings event: with `force` always; otherwise only when the list differs from the
// last one sent (a NaN field always differs) and 500 ms have passed since it.
void publish_standings(Publishing& published, const GameFrameMemory& memory, host::EngineHost& host,
                       EngineClock& clock, bool force);
inline constexpr std::chrono::milliseconds kStandingsEvery{500};

// The learned tracks of the session's library, the session's own marked current.
void publish_tracks(const session::live::LiveSession& session, host::EngineHost& host);
// The "meta" map (the text channels by id with the car's maker and class, the track's name
// and the console's address) when what it is built from changed and it differs from the
// last one sent; `emit_meta` sends it whatever was sent before (the snapshot).
void publish_meta(Publishing& published, const GameFrameMemory& memory,
                  const session::live::LiveSession& session, model::GameId game,
                  host::EngineHost& host);
void emit_meta(Publishing& published, const GameFrameMemory& memory,
               const session::live::LiveSession& session, model::GameId game,
               host::EngineHost& host);
// The session's track as the windows show it: the game's "session.trackName" text, else
// "Unknown Track", the track's name, or its name with " (?)" while only probable.
std::string session_track_name(const session::live::LiveSession& session,
                               const GameFrameMemory& memory);

// The source kind of the current source (also `session.source`).
model::StatusSource source_kind(const SourceSlot& slot);

// --- Frames -----------------------------------------------------------------------------

// The GT7 packet waiting in `state.gt7` (received or received deciphered) into the frame:
// the layout, the capability, the frame's instant and the running flag kept; published when
// `publish`.
void process_gt7_frame(EngineState& state, bool publish);
// One frame of another game, `frame_ms` its time (engine ms since the clock origin, or the
// recorded time): the time step, the values copied, the text channels and standings kept.
void process_game_frame(EngineState& state, const games::GameFrame& frame, bool publish,
                        double frame_ms);
// One recorded sample: a GT7 packet (kind = layout) or a game frame record.
void replay_sample(EngineState& state, const recorder::file::RecordedSample& sample, bool publish);

// The SYSTEM channels written from the status record, then the frame as the "frame" event
// (its sequence number one higher), then the engineer's and Max's per-frame answers.
void publish_frame(EngineState& state);

// The session event after a published frame: only when the session changed since the last
// one and more than 150 ms have passed since it.
void publish_session_event_when_due(Publishing& published,
                                    const session::live::LiveSession& session,
                                    host::EngineHost& host, EngineClock& clock);
inline constexpr std::chrono::milliseconds kSessionEventEvery{150};

// --- Race observation and the recording link ------------------------------------------

// A frame counts for the race when the car is on track, neither paused nor loading, and the
// game's timing is absent or between 0 and 500 ms old.
bool fresh_running(const model::SessionInput& input);
// The race tracker's input of one frame: lap count and clocks always; position (a whole
// 1..1000), pit signal, speed and a copy of the standings only when `running`.
session::race::RaceObservationInput race_observation_input(
    const normalized::Values& values, const std::vector<model::CarStanding>& standings,
    const model::SessionInput& input, bool running, std::int64_t unix_ms, double clock_ms);
// Live sources only: a running car opens the stored session; with race tracking the frame is
// folded into the tracker and its update goes to the writer under the stored id.
void observe_race(EngineState& state, const model::SessionInput& input);
// The startRecording command and automatic recording: "error.recordLiveOnly" for a source
// that is not live; nothing while one runs or without a data directory; else
// "recordings/session-<Unix ms>.gt7rec" started with its metadata, the stored session told
// and "recordingStarted".
void start_recording(EngineState& state);
// The metadata of a recording of `game` started now (`unix_ms`).
recorder::file::RecordingMeta recording_meta(const session::live::LiveSession& session,
                                             const GameFrameMemory& memory, model::GameId game,
                                             gt7::protocol::raw::PacketMode packet_mode,
                                             std::int64_t unix_ms);

// --- The session writer's side of the live session ------------------------------------

// The live session's notices of one frame, in order, each then sent as a "session" notice: a
// new session resets the engineer and Max and, for a live source, ends the stored session
// of another id (and, while recording, opens the new one at once); a completed lap takes the
// "car.setup" list when it has no setup, goes to the engineer and Max and, for a live
// source, to the writer ("saving", `Lap`, the race's lap event); a learned or identified
// track renames the stored session's track (`Track`, its context) and sends the tracks
// event.
void handle_session_events(EngineState& state,
                           std::vector<session::records::SessionNotice> notices);
// The stored session: the live session as the session writer knows it, live sources only.
// Opened (a no-op while open or without a writer): `Session`, the id kept, race tracking
// restarted, then its context and the running recording.
void open_stored_session(EngineState& state);
// After every frame: a dirty context of the running stored session sends `Session` again,
// then the context.
void refresh_stored_session(EngineState& state);
// `Context` with `fresh` (the context as it stands) when it differs from the one last
// delivered; a failed send is tried again at the next call.
void send_context(StoredSessionLink& stored, context::SessionContext fresh);
// The end of the stored session `id`: race tracking ended (its pit tracking closed, the
// update sent), `End`, the id forgotten.
void end_live_session(StoredSessionLink& stored, EngineClock& clock, const std::string& id);
// The `Session` message and the `SessionContext` of the live session as it stands, from the
// game's last frame.
writer::Session build_session_message(const session::live::LiveSession& session,
                                      const GameFrameMemory& memory, model::GameId game);
context::SessionContext build_session_context(const session::live::LiveSession& session,
                                              const GameFrameMemory& memory, model::GameId game);
// `Race` unless the update is empty or the writer is closed.
void send_race_update(StoredSessionLink& stored, const std::string& session_id,
                      session::records::RaceUpdate update);
// `Recording` with the running recording's path, while a stored session is open.
void send_recording_path(StoredSessionLink& stored, const RecordingLink& recording);

}  // namespace varnell_core::engine::loop
