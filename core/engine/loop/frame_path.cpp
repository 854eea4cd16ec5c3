/*
 * Carries one live or replayed frame through the session logic and out to the host. Replayed
 * samples are decoded and handed to the GT7 path or to the path for other games; both fill the
 * shared frame, update the live session, hand over its notices, refresh the stored session and
 * observe the race, in that order. The publish flag gates the events sent at the end, so a frame
 * processed without it still moves the session and the memory forward. Later steps read the
 * running flag, the car memory and the text channels that earlier steps set, so the order matters.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include "engine/loop/engine_operations.h"
#include "engine/loop/recorder_link.h"
#include "games/pipeline/frame_pipeline.h"
#include "gt7/pipeline/gt7_session_input.h"
#include "gt7/protocol/raw/packet_type.h"
#include "normalized/channel_ids.h"
#include "recorder/frame/recorded_frame.h"
#include "session/race/race_tracker.h"

namespace varnell_core::engine::loop {
namespace {

using model::StatusSource;
using normalized::channel_index;
using session::records::SessionNotice;

constexpr double kFrameStepS = 1.0 / 60.0;  // a discontinuity's step
// Longest step in ms between two game frames that still counts as continuous; fresh_running uses
// the same limit for the timing age.
constexpr double kMaxGameStepMs = 500;

// Gives kAbsent for a missing counter, so the channel reads as having no value rather than as
// zero.
double optional_or_nan(const std::optional<std::uint64_t>& value) {
  return value ? static_cast<double>(*value) : normalized::kAbsent;
}

// The eleven SYSTEM channels with values, from the status record and the frame's instant
// (`connection.psIp` is a text and travels in the meta map).
void write_system_channels(EngineState& state) {
  normalized::Values& v = state.frame.v;
  const model::EngineStatus& s = state.published.status;
  v[channel_index("connection.state")] = model::connection_state_value(s.state);
  v[channel_index("connection.packetRate")] = s.packetRate;
  v[channel_index("connection.packetsReceived")] = static_cast<double>(s.packetsReceived);
  // Both frame paths set last_frame_at shortly before publish_frame, so in a published frame the
  // age is the time spent on that frame since then.
  double age = normalized::kAbsent;
  if (state.memory.last_frame_at) {
    const auto since = state.env.clock->now() - *state.memory.last_frame_at;
    age = since.count() < 0 ? 0 : std::chrono::duration<double, std::milli>(since).count();
  }
  v[channel_index("connection.lastPacketAge")] = age;
  v[channel_index("connection.packetLoss")] = s.packetLossPct;
  v[channel_index("connection.heartbeatAge")] = optional_or_nan(s.heartbeatAgeMs);
  // The layout's enum value is shifted by one to keep 0 free for "no layout seen yet": value 0
  // goes out as 1, value 2 as 3.
  v[channel_index("connection.packetType")] =
      state.last_layout ? static_cast<double>(static_cast<int>(*state.last_layout) + 1) : 0.0;
  v[channel_index("session.source")] = static_cast<double>(static_cast<int>(state.slot.kind));
  v[channel_index("session.recording")] =
      state.recording.recorder && state.recording.recorder->active_path() ? 1.0 : 0.0;
  v[channel_index("replay.position")] = s.replay ? s.replay->positionMs : normalized::kAbsent;
  v[channel_index("replay.duration")] = s.replay ? s.replay->durationMs : normalized::kAbsent;
}

// The time step of a game frame in s: game clocks when both frames carry one, else the
// frames' times; a step outside (0, 500] ms is a discontinuity (0 counts as 1 ms), and so is
// the first frame of a session.
struct GameStep {
  // The defaults are the discontinuity case, so returning {} means a step of 1/60 s, about 16.7
  // ms, marked as a break.
  double dt_s = kFrameStepS;
  bool discontinuity = true;
};
// Swaps this frame's times into the memory first, so the next step is measured from here even when
// this one is judged a break. Game clocks of 1000 and 1016 ms give 0.016 s; 1000 and then 400 give
// a negative step, which becomes a 1/60 s discontinuity.
GameStep game_frame_step(EngineState& state, const games::GameFrame& frame, double frame_ms) {
  const auto previous = std::exchange(state.memory.previous_game_time,
                                      GameFrameMemory::GameFrameTime{frame.game_time_ms, frame_ms});
  if (!previous) return {};
  // Game clocks count only as a pair; one of them set against a frame time would subtract values
  // of two different time bases.
  const double step_ms = previous->game_ms && frame.game_time_ms
                             ? *frame.game_time_ms - *previous->game_ms
                             : frame_ms - previous->frame_ms;
  // A repeated time is no break: process_game_frame keeps its derived state and the frame time
  // still advances, by 1 ms.
  if (step_ms == 0) return {0.001, false};
  // NaN compares false with everything, so it passes neither this test nor the one above and ends
  // as a break.
  if (step_ms > 0 && step_ms <= kMaxGameStepMs) return {step_ms / 1000, false};
  return {};  // negative, too long or NaN
}

// Milliseconds since the running recording started, saturated to 32 bits; none before its
// start instant is set.
std::optional<std::uint32_t> recording_ms(const EngineState& state) {
  if (!state.recording.recording_started_at) return std::nullopt;
  const auto since = state.env.clock->now() - *state.recording.recording_started_at;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
  // Clamping before the cast prevents wrapping: a negative span becomes 0, and one beyond
  // 4294967295 ms, about 49.7 days, stays at that maximum.
  return static_cast<std::uint32_t>(
      std::clamp<std::int64_t>(ms, 0, std::numeric_limits<std::uint32_t>::max()));
}

// The recorder's active path is the sign of a running recording: send_recorder_start sets it and
// finish_recording clears it.
bool recording(const EngineState& state) {
  return state.recording.recorder && state.recording.recorder->active_path().has_value();
}

// Automatic recording starts on a running frame of a live source.
void start_recording_when_due(EngineState& state) {
  // start_recording answers a source that is not live with an error notice, so both callers make
  // sure of a live source before they come here.
  if (state.running && state.auto_record && !recording(state)) start_recording(state);
}

void record_gt7_packet(EngineState& state) {
  if (state.slot.kind != StatusSource::Live) return;
  start_recording_when_due(state);
  // The start can be refused, for instance without a data directory, so the state is asked again
  // before anything is sent.
  if (!recording(state)) return;
  const auto ms = recording_ms(state);
  if (!ms) return;
  const auto layout = static_cast<std::uint8_t>(state.gt7.packet().type);
  state.recording.recorder->send(recorder::packet_msg(state.gt7.decrypted().bytes(), *ms, layout));
}

// The recorder's copy of a game frame: the first after a start carries the current text
// channels and standings, whatever the frame itself reported.
void record_game_frame(EngineState& state, std::unique_ptr<games::GameFrame> copy) {
  start_recording_when_due(state);
  if (!recording(state)) return;
  // A frame may come without texts or standings while the memory still holds them, so a recording
  // begun in mid-session would otherwise lack them until the source sends them again.
  // start_recording sets the flag.
  if (state.recording.resend_recording_items) {
    copy->meta = state.memory.text_channels;
    copy->standings = state.memory.standings;
    state.recording.resend_recording_items = false;
  }
  const auto ms = recording_ms(state);
  if (!ms) return;
  state.recording.recorder->send({recorder::RecorderMsg::Frame{std::move(copy), *ms}});
}

// A frame of another game names a new car or session: its text channels and standings go.
void follow_game_identity(EngineState& state, const model::SessionInput& input) {
  const bool car_changed = state.memory.last_car_code != input.car_code;
  // A key missing on either side is no change, and a frame without a key leaves the last one
  // stored, so the sequence A, none, B still counts as a change from A to B.
  const bool key_changed = input.session_key && state.memory.last_session_key &&
                           *input.session_key != *state.memory.last_session_key;
  if (car_changed || key_changed) {
    state.memory.text_channels.clear();
    state.memory.standings.clear();
  }
  if (input.session_key) state.memory.last_session_key = input.session_key;
  state.memory.last_car_code = input.car_code;
}

// A non-empty list replaces the text channels; whether it differs from them.
bool take_text_channels(EngineState& state, const games::GameFrame& frame) {
  // An empty list means nothing new and leaves the stored texts alone. A true result makes
  // process_game_frame mark the stored session's context dirty.
  if (frame.meta.empty() || frame.meta == state.memory.text_channels) return false;
  state.memory.text_channels = frame.meta;
  return true;
}

bool has_session_started(const std::vector<SessionNotice>& notices) {
  return std::any_of(notices.begin(), notices.end(), [](const SessionNotice& n) {
    return std::holds_alternative<session::records::SessionStarted>(n);
  });
}

// The car changed when there was no packet before, another car code or another category.
bool gt7_context_changed(const EngineState& state, const gt7::protocol::raw::Gt7Packet& packet) {
  if (!state.memory.previous_packet) return true;
  return state.memory.previous_packet->car_code != packet.car_code ||
         gt7::protocol::raw::packet_text(*state.memory.previous_packet) !=
             gt7::protocol::raw::packet_text(packet);
}

}  // namespace

// True when the car is on track, neither paused nor loading, and the timing age, if there is one,
// lies from 0 to 500 ms. A missing age passes, so a source that reports none can still count as
// running; 500 passes, while 501, -1 and NaN do not.
bool fresh_running(const model::SessionInput& input) {
  if (!input.on_track || input.paused || input.loading) return false;
  const auto& age = input.timing_age_ms;
  return !age || (std::isfinite(*age) && *age >= 0 && *age <= kMaxGameStepMs);
}

// The system channels are written first so that the host and the voice both get them. Only
// published frames are numbered, so frames processed without publishing leave no gap in seq.
void publish_frame(EngineState& state) {
  write_system_channels(state);
  state.frame.source = static_cast<std::uint8_t>(state.slot.kind);
  ++state.frame.seq;
  state.host->frame(state.frame);
  auto calls = state.voice.on_frame(state.frame.v, state.frame.t);
  if (calls.rule) state.host->engineer(*calls.rule);
  if (calls.max) state.host->engineer(*calls.max);
}

// Sends the session event when the change counter differs from the one last sent and more than
// kSessionEventEvery has passed since the last event. A change that comes too early is not lost:
// the counters still differ, so a later published frame sends it.
void publish_session_event_when_due(Publishing& published,
                                    const session::live::LiveSession& session,
                                    host::EngineHost& host, EngineClock& clock) {
  if (session.change_counter == published.session_counter_sent) return;
  const Instant now = clock.now();
  // A clock reading before the last event waits as well, and so does a gap exactly as long as the
  // limit.
  if (now < published.last_session_event_at ||
      now - published.last_session_event_at <= kSessionEventEvery)
    return;
  emit_session_event(published, session, host, clock);
}

// Works on the packet that state.gt7 already holds, as after receive_deciphered in replay_sample.
// An outcome other than Processed ends the call before the session, the race or the recorder sees
// the packet.
void process_gt7_frame(EngineState& state, bool publish) {
  // Packet step, time step, capability, fill and derived channels.
  const auto step = state.gt7.process(state.frame, state.start.settings);
  if (step.outcome != gt7::pipeline::StepOutcome::Processed) return;
  const gt7::protocol::raw::Gt7Packet& packet = state.gt7.packet();
  // last_layout is updated below even without publishing, so a layout first met in an unpublished
  // frame is not announced by a later one.
  if (publish && state.last_layout != packet.type)
    state.host->notice({events::Notice::PacketDetected{packet.type}});
  state.last_layout = packet.type;
  state.memory.last_frame_at = state.env.clock->now();
  state.running = step.driving;

  const model::SessionInput input = gt7::pipeline::gt7_session_input(packet);
  // Compared before the assignment below, which would otherwise make the packet its own
  // predecessor.
  const bool context_changed = gt7_context_changed(state, packet);
  state.memory.previous_packet = packet;
  auto notices = session::live::update_live_session(state.session, input, state.frame.v, step.dt,
                                                    state.frame.t, state.start.settings);
  if (!notices.empty()) handle_session_events(state, std::move(notices));
  // Or-ing keeps a mark that is still pending, so a frame without a change cannot clear it.
  state.stored.context_dirty = state.stored.context_dirty || context_changed;
  refresh_stored_session(state);
  observe_race(state, input);
  // Comes after the session update, so that a recording started here takes its meta from this
  // packet's car and session.
  record_gt7_packet(state);
  if (!publish) return;
  publish_meta(state.published, state.memory, state.session, state.game, *state.host);
  publish_frame(state);
  publish_session_event_when_due(state.published, state.session, *state.host, *state.env.clock);
}

// Unlike the GT7 path, this one works out the time step itself and adds it to state.frame.t in ms.
// A gap of ten seconds is a break and moves the frame time by only about 16.7 ms.
void process_game_frame(EngineState& state, const games::GameFrame& frame, bool publish,
                        double frame_ms) {
  const bool live = state.slot.kind == StatusSource::Live;
  std::unique_ptr<games::GameFrame> copy;
  // The frame is copied only when a live source is being recorded or may start to be, which spares
  // the copy otherwise.
  if (live && (state.auto_record || recording(state)))
    copy = std::make_unique<games::GameFrame>(frame);

  const GameStep step = game_frame_step(state, frame, frame_ms);
  // State derived across a break would mix values from before and after it, so it starts anew and
  // the race timing is told. The race's update goes out only when there is a stored session id to
  // send it under.
  if (step.discontinuity) {
    state.memory.game_derived.reset();
    if (state.stored.race) {
      auto update =
          session::race::race_timing_break(*state.stored.race, state.env.clock->unix_ms());
      if (state.stored.stored_session_id)
        send_race_update(state.stored, *state.stored.stored_session_id, std::move(update));
    }
  }
  state.frame.t += 1000 * step.dt_s;
  state.frame.cap = 4;
  state.memory.last_frame_at = state.env.clock->now();
  model::SessionInput input = frame.input;
  state.running = fresh_running(input);

  // The old car's texts are dropped first, then the frame's own are taken, and only then is the
  // identity updated from them; another order would mix two cars.
  follow_game_identity(state, input);
  const bool setup_changed = take_text_channels(state, frame);
  state.paused = input.paused;
  games::pipeline::update_source_identity(state.memory.identity, state.game, input,
                                          state.memory.text_channels);
  auto notices = games::pipeline::run_frame_pipeline(state.memory.game_derived, state.session,
                                                     state.frame.v, frame.values, input, step.dt_s,
                                                     state.frame.t, state.start.settings);
  // The old standings go before the frame's own are taken; the other way round, a frame that
  // starts a session would lose the standings it brought.
  if (has_session_started(notices)) state.memory.standings.clear();
  if (frame.standings) state.memory.standings = *frame.standings;
  if (!notices.empty()) handle_session_events(state, std::move(notices));
  state.stored.context_dirty = state.stored.context_dirty || setup_changed;
  refresh_stored_session(state);
  observe_race(state, input);
  if (copy) record_game_frame(state, std::move(copy));
  if (!publish) return;
  publish_meta(state.published, state.memory, state.session, state.game, *state.host);
  publish_frame(state);
  publish_standings(state.published, state.memory, *state.host, *state.env.clock, false);
  publish_session_event_when_due(state.published, state.session, *state.host, *state.env.clock);
}

void replay_sample(EngineState& state, const recorder::file::RecordedSample& sample, bool publish) {
  const auto* player = std::get_if<Replay>(&state.slot.source);
  // A replay goes by the game named in its recording, any other source by the engine's current
  // game.
  const bool gt7 =
      player ? player->player.meta.game == model::GameId::Gt7 : state.game == model::GameId::Gt7;
  if (gt7) {
    // The kind serves as an index into kPacketTypes, so it is checked before the lookup.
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
  // The sample's time serves as the frame time, on which the step falls back when either of two
  // frames lacks a game clock.
  process_game_frame(state, *frame, publish, static_cast<double>(sample.time_ms));
}

}  // namespace varnell_core::engine::loop
