#pragma once

// The replay player: a loaded recording handed out as timed samples on a replay clock that
// can be paused, re-timed and moved. Every operation runs on the engine thread, which owns
// the `ReplaySource`; the clock is the engine's injected monotonic clock.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <vector>

#include "model/replay_status.h"
#include "platform/monotonic_clock.h"
#include "recorder/replay/replay_source.h"

namespace varnell_core::recorder::replay {

using TimePoint = platform::MonotonicClock::time_point;

// Samples handed out by one poll at most, which bounds one engine turn.
inline constexpr std::size_t kMaxSamplesPerPoll = 241;
inline constexpr double kMinSpeed = 0.1;
inline constexpr double kMaxSpeed = 8.0;

// The time of the last sample, 0 without samples.
double replay_duration(const ReplaySource& source);

// The replay clock at `now` in recording milliseconds: while playing, `position` advanced
// by the time since the last reading (none, or a reading ahead of `now`, counts as 0) times
// the speed; paused, `position`. Then limited to the duration, which also replaces NaN.
double replay_clock(const ReplaySource& source, TimePoint now);

// The whole recording read with `read_recording_file` (its sentence unchanged on failure),
// playing from the start at speed 1, the clock reading from now. A recording without
// samples: "recording contains no telemetry".
Result<ReplaySource> load_replay(const std::filesystem::path& path,
                                 platform::MonotonicClock& clock);

// Copies of the samples due now (time at or before the clock), in file order, at most
// kMaxSamplesPerPoll; the rest come with later polls, so a slow caller skips none. Nothing
// while paused. After the last sample the replay pauses itself with its position at the
// duration.
std::vector<RecordedSample> poll_replay(ReplaySource& source, platform::MonotonicClock& clock);

// The status record at `now`, the source unchanged: while playing, the position advances from
// the last clock reading at the replay speed (a reading in the future counts as no time
// passed), never past the duration.
model::ReplayStatus replay_state(const ReplaySource& source, TimePoint now);

// The transitions of the engine's replay commands.
// Pause: the position frozen at the clock (when playing), paused.
void pause_replay(ReplaySource& source, platform::MonotonicClock& clock);
// Play: playing from the position; when every sample had been handed out, from the start.
void play_replay(ReplaySource& source, platform::MonotonicClock& clock);
// The speed limited to 0.1 .. 8.0, the position reached so far kept; NaN leaves the speed.
void set_replay_speed(ReplaySource& source, double speed, platform::MonotonicClock& clock);
// To `target_ms` limited to 0 .. the duration (NaN as 0): every sample at or before it counts
// as handed out (a binary search), the position there; playing or paused as before.
void seek_replay(ReplaySource& source, double target_ms, platform::MonotonicClock& clock);

}  // namespace varnell_core::recorder::replay
