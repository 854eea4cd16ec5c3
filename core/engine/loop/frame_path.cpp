#include <chrono>
#include <cmath>
#include <utility>

#include "engine/loop/engine_operations.h"
#include "normalized/channel_ids.h"
#include "recorder/frame/recorded_frame.h"

namespace varnell_core::engine::loop {
namespace {

using normalized::channel_index;

constexpr double kFrameStepS = 1.0 / 60.0;  // a discontinuity's step
constexpr double kMaxGameStepMs = 500;

double optional_or_nan(const std::optional<std::uint64_t>& value) {
  return value ? static_cast<double>(*value) : normalized::kAbsent;
}

// The eleven SYSTEM channels with values, from the status record and the frame's instant
// (`connection.psIp` is a text and travels in the meta map).
void write_system_channels(EngineState& state) {
  normalized::Values& v = state.frame.v;
  const status::EngineStatus& s = state.status;
  v[channel_index("connection.state")] = status::connection_state_value(s.state);
  v[channel_index("connection.packetRate")] = s.packetRate;
  v[channel_index("connection.packetsReceived")] = static_cast<double>(s.packetsReceived);
  double age = normalized::kAbsent;
  if (state.last_frame_at) {
    const auto since = state.env.clock->now() - *state.last_frame_at;
    age = since.count() < 0 ? 0 : std::chrono::duration<double, std::milli>(since).count();
  }
  v[channel_index("connection.lastPacketAge")] = age;
  v[channel_index("connection.packetLoss")] = s.packetLossPct;
  v[channel_index("connection.heartbeatAge")] = optional_or_nan(s.heartbeatAgeMs);
  v[channel_index("connection.packetType")] =
      state.last_layout ? static_cast<double>(static_cast<int>(*state.last_layout) + 1) : 0.0;
  v[channel_index("session.source")] = static_cast<double>(static_cast<int>(state.kind));
  v[channel_index("session.recording")] =
      state.recorder && state.recorder->active_path() ? 1.0 : 0.0;
  v[channel_index("replay.position")] = s.replay ? s.replay->positionMs : normalized::kAbsent;
  v[channel_index("replay.duration")] = s.replay ? s.replay->durationMs : normalized::kAbsent;
}

// The time step of a game frame in s: game clocks when both frames carry one, else the
// frames' times; a step outside (0, 500] ms is a discontinuity (0 counts as 1 ms).
double game_frame_step(EngineState& state, const games::GameFrame& frame, double frame_ms) {
  const auto previous = std::exchange(state.previous_game_time,
                                      EngineState::GameFrameTime{frame.game_time_ms, frame_ms});
  if (!previous) return kFrameStepS;
  const double step_ms = previous->game_ms && frame.game_time_ms
                             ? *frame.game_time_ms - *previous->game_ms
                             : frame_ms - previous->frame_ms;
  if (step_ms == 0) return 0.001;
  if (step_ms > 0 && step_ms <= kMaxGameStepMs) return step_ms / 1000;
  return kFrameStepS;  // negative, too long or NaN
}

bool fresh_timing(const model::SessionInput& input) {
  const auto& age = input.timing_age_ms;
  return age && std::isfinite(*age) && *age >= 0 && *age <= kMaxGameStepMs;
}

}  // namespace

void publish_frame(EngineState& state) {
  write_system_channels(state);
  state.frame.source = static_cast<std::uint8_t>(state.kind);
  ++state.frame.seq;
  state.host->frame(state.frame);
  auto calls = state.voice.on_frame(state.frame.v, state.frame.t);
  if (calls.rule) state.host->engineer(*calls.rule);
  if (calls.max) state.host->engineer(*calls.max);
}

void process_gt7_frame(EngineState& state, bool publish) {
  const auto step = state.gt7.process(state.frame, state.start.settings);
  if (step.outcome != gt7::pipeline::StepOutcome::Processed) return;
  state.last_layout = state.gt7.packet().type;
  state.last_frame_at = state.env.clock->now();
  state.running = step.driving;
  if (publish) publish_frame(state);
}

void process_game_frame(EngineState& state, const games::GameFrame& frame, bool publish,
                        double frame_ms) {
  const double dt = game_frame_step(state, frame, frame_ms);
  state.frame.t += 1000 * dt;
  state.frame.cap = 4;
  state.last_frame_at = state.env.clock->now();
  const model::SessionInput& input = frame.input;
  state.running = input.on_track && !input.paused && !input.loading && fresh_timing(input);
  state.paused = input.paused;
  state.frame.v = frame.values;
  if (!frame.meta.empty()) state.text_channels = frame.meta;
  if (frame.standings) state.standings = *frame.standings;
  if (!publish) return;
  publish_frame(state);
  publish_standings(state, false);
}

void replay_sample(EngineState& state, const recorder::file::RecordedSample& sample, bool publish) {
  const auto* player = std::get_if<Replay>(&state.source);
  const bool gt7 =
      player ? player->player.meta.game == model::GameId::Gt7 : state.game == model::GameId::Gt7;
  if (gt7) {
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
