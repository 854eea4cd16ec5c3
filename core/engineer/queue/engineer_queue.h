#pragma once

// The race engineer's whole state (`EngineerQueue`) and the queue operations its rules call:
// proposals through the level filter, cooldowns, duplicates and the once-per-stint and
// once-per-session limits, and `engineer_next_call`, the one call that may be spoken now.
// Owned by whoever drives the engineer (the engine thread, the devtools script); no lock.
// All times are on the engineer clock: the frame time in ms since the live session started.

#include <array>
#include <bitset>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "engineer/queue/clip_catalogue.h"
#include "model/engine_settings.h"
#include "model/engineer_call.h"

namespace varnell_core::engineer::queue {

using model::EngineerLevel;

inline constexpr double kNever = -std::numeric_limits<double>::infinity();

// One queued proposal; it never leaves the engine.
struct PendingCall {
  ClipId clip;
  double queued_ms = 0;
  CallTier tier = CallTier::Info;
  bool urgent = false;  // an important call that may be spoken where only critical ones may
};

enum class PitState : std::uint8_t { NotSeen, Out, In };

// The last three gaps (ms) taken at lap ends, oldest first, and the latch that keeps a trend
// call from repeating until the gap opens beyond 2.5 s.
struct GapTrend {
  std::array<double, 3> gaps{};
  std::uint8_t count = 0;
  bool latched = false;
};

struct EngineerQueue {
  // The queue (reset keeps only `level`).
  std::vector<PendingCall> pending;  // in the order queued, at most one per clip
  std::array<std::optional<double>, kClipCount> cooldowns{};  // deadlines; never removed
  std::bitset<kClipCount> once_per_stint;
  std::bitset<kClipCount> once_per_session;
  double now_ms = 0;
  double last_spoken_ms = kNever;
  std::optional<std::uint32_t> last_info_call_lap;
  std::uint32_t laps_completed = 0;
  EngineerLevel level = EngineerLevel::Normal;

  // Facts shared by the frame rules and the lap calls.
  bool armed = false;  // the car has moved faster than 10 m/s since the reset
  PitState pit_state = PitState::NotSeen;
  std::optional<std::int32_t> grid_position;
  bool finished = false;  // the finish call was raised

  // The frame rules' trackers.
  std::optional<double> calm_since;  // on the throttle and off the brake since
  std::optional<double> away_since;  // off the track or loading since
  std::optional<double> last_lap_count;
  bool tyres_cold = false;
  std::optional<double> last_fuel;
  std::optional<std::int32_t> flag_candidate;
  double flag_candidate_since = 0;
  std::optional<std::int32_t> confirmed_flag;
  std::optional<std::int32_t> previous_flag;
  bool safety_car_seen = false;
  std::optional<double> tyres_hot_since;
  std::optional<double> brakes_hot_since;
  std::optional<double> damage_baseline;
  std::optional<std::int32_t> position_candidate;
  double position_candidate_since = 0;
  std::optional<std::int32_t> confirmed_position;
  double last_position_call_ms = kNever;
  std::optional<double> battle_since;
  std::optional<double> clear_since;
  bool rival_behind_close = false;
  bool battle_call_armed = true;
  std::uint32_t battle_calls = 0;

  // The lap calls' trackers.
  std::optional<double> best_lap_ms;
  std::vector<double> lap_times;  // the last valid, timed laps, oldest first, at most 4
  std::vector<std::optional<double>> best_sectors;
  std::vector<std::uint32_t> slow_sector_counts;
  GapTrend gap_ahead_trend;
  GapTrend gap_behind_trend;
};

// How long a pending call of a tier may wait before it is dropped unspoken.
double max_pending_age_ms(CallTier tier);

// Proposes a call: dropped by the level filter, a running cooldown or the same clip
// pending; else appended with `queued_ms` = `now_ms`.
void engineer_say(EngineerQueue& queue, ClipId clip, CallTier tier, bool urgent);
// The clip's deadline becomes `now_ms` + `duration_ms`, whether or not it was admitted.
void engineer_cooldown(EngineerQueue& queue, ClipId clip, double duration_ms);
// Once in the stint (or session): the clip counts as raised even when the proposal is dropped.
void engineer_say_once_per_stint(EngineerQueue& queue, ClipId clip, CallTier tier, bool urgent);
void engineer_say_once_per_session(EngineerQueue& queue, ClipId clip, CallTier tier, bool urgent);
// The one pending call to speak now, if any: expiry, the 5 s spacing, the calm driver and
// the info gates, critical first and older first.
std::optional<model::EngineerCall> engineer_next_call(EngineerQueue& queue);
// Everything back to its initial value but the level.
void engineer_reset(EngineerQueue& queue);

// A stint ended (pit exit, refuel): the once-per-stint set and the hot timers restart.
void end_stint(EngineerQueue& queue);

}  // namespace varnell_core::engineer::queue
