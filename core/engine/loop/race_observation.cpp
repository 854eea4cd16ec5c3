/*
 * Turns the current frame into one observation and folds it into the stored race. Both frame paths
 * call observe_race after the session update; it acts only on a live source, may open the stored
 * session first, and sends the resulting update when there is a stored session id.
 */
#include <chrono>
#include <cmath>
#include <utility>

#include "engine/loop/engine_operations.h"
#include "normalized/channel_ids.h"

namespace varnell_core::engine::loop {
namespace {

using normalized::channel_index;

constexpr double kMaxPosition = 1000;

// The tests come before the cast, since converting NaN or a value out of range to an integer is
// undefined. So 3 gives 3, while 0, 2.5 and 1001 give none.
std::optional<std::uint32_t> race_position(double value) {
  if (!std::isfinite(value) || value != std::trunc(value) || value < 1 || value > kMaxPosition)
    return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

double ms_since_start(const EngineState& state) {
  const auto since = state.env.clock->now() - state.memory.clock_origin;
  if (since.count() < 0) return 0;
  return std::chrono::duration<double, std::milli>(since).count();
}

}  // namespace

session::race::RaceObservationInput race_observation_input(
    const normalized::Values& values, const std::vector<model::CarStanding>& standings,
    const model::SessionInput& input, bool running, std::int64_t unix_ms, double clock_ms) {
  session::race::RaceObservationInput out;
  out.observed_at_ms = unix_ms;
  out.clock_ms = clock_ms;
  out.lap = input.lap_count;
  // When not running, only the times and the lap are reported, so old position, pit and speed
  // values do not pass for current ones.
  if (!running) return out;
  out.position = race_position(values[channel_index("race.position")]);
  out.pit_signal = session::race::pit_signal_of(values[channel_index("flags.inPitLane")]);
  const double speed = values[channel_index("vehicle.speed")];
  out.speed_present = std::isfinite(speed);
  if (out.speed_present) out.speed = speed;
  if (!standings.empty()) out.standings = standings;
  return out;
}

void observe_race(EngineState& state, const model::SessionInput& input) {
  if (state.slot.kind != model::StatusSource::Live) return;
  const bool running = fresh_running(input);
  // Both tests count: for GT7, state.running is the pipeline's driving result and can differ from
  // fresh_running.
  if (running && state.running) open_stored_session(state);
  if (!state.stored.race) return;
  auto update = session::race::fold_race_observation(
      *state.stored.race,
      race_observation_input(state.frame.v, state.memory.standings, input, running,
                             state.env.clock->unix_ms(), ms_since_start(state)));
  if (state.stored.stored_session_id)
    send_race_update(state.stored, *state.stored.stored_session_id, std::move(update));
}

}  // namespace varnell_core::engine::loop
