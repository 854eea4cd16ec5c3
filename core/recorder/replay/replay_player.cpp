/*
 * Plays a loaded recording on a clock that is computed on demand from `position`, `last_reading`,
 * `speed` and `playing`. Pause and a speed change therefore fold the elapsed time into `position`
 * before they move `last_reading`. A poll hands out samples from `next` up to that clock and
 * writes the position only once the last sample is out; a seek sets `next` and `position` to
 * match.
 */
#include "recorder/replay/replay_player.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "recorder/file/recording_reader.h"

namespace varnell_core::recorder::replay {

double replay_duration(const ReplaySource& source) {
  return source.samples.empty() ? 0.0 : static_cast<double>(source.samples.back().time_ms);
}

double replay_clock(const ReplaySource& source, TimePoint now) {
  const double duration = replay_duration(source);
  double clock = source.position;
  if (source.playing && source.last_reading) {
    // From position 1000 at speed 2, a reading 0.5 s old gives 1000 + 0.5 * 1000 * 2 = 2000 ms.
    const double seconds =
        std::max(0.0, std::chrono::duration<double>(now - *source.last_reading).count());
    clock += seconds * 1000.0 * source.speed;
  }
  // std::min alone would let a NaN clock through, as comparisons with NaN are false.
  return std::isnan(clock) ? duration : std::min(clock, duration);
}

Result<ReplaySource> load_replay(const std::filesystem::path& path,
                                 platform::MonotonicClock& clock) {
  VARNELL_ASSIGN_OR_RETURN(auto recording, file::read_recording_file(path));
  if (recording.samples.empty()) return fail("recording contains no telemetry");
  ReplaySource source;
  source.meta = std::move(recording.meta);
  source.path = path.string();
  source.samples = std::move(recording.samples);
  source.last_reading = clock.now();
  return source;
}

std::vector<RecordedSample> poll_replay(ReplaySource& source, platform::MonotonicClock& clock) {
  std::vector<RecordedSample> due;
  if (!source.playing) return due;
  const TimePoint now = clock.now();
  const double c = replay_clock(source, now);
  while (source.next < source.samples.size()) {
    const RecordedSample& sample = source.samples[source.next];
    if (static_cast<double>(sample.time_ms) > c) return due;
    // `next` stays on this sample and the replay keeps playing, so the following poll resumes
    // here.
    if (due.size() == kMaxSamplesPerPoll) return due;
    due.push_back(sample);
    ++source.next;
  }
  // Read before `playing` goes false: a paused clock ignores the time since the last reading.
  source.position = replay_clock(source, now);
  source.last_reading = now;
  source.playing = false;
  return due;
}

model::ReplayStatus replay_state(const ReplaySource& source, TimePoint now) {
  return {source.path, source.playing, source.speed, replay_clock(source, now),
          replay_duration(source)};
}

void pause_replay(ReplaySource& source, platform::MonotonicClock& clock) {
  const TimePoint now = clock.now();
  if (source.playing) source.position = replay_clock(source, now);
  source.last_reading = now;
  source.playing = false;
}

void play_replay(ReplaySource& source, platform::MonotonicClock& clock) {
  const TimePoint now = clock.now();
  if (!source.playing) {
    source.last_reading = now;
    source.playing = true;
  }
  // Also true after a seek to the duration, so play then starts over.
  if (source.next >= source.samples.size()) {
    source.next = 0;
    source.position = 0;
    source.last_reading = now;
  }
}

void set_replay_speed(ReplaySource& source, double speed, platform::MonotonicClock& clock) {
  const TimePoint now = clock.now();
  // Settled at the old speed: 2 s played at speed 1 stay 2000 ms when the speed becomes 4, instead
  // of jumping to 8000.
  if (source.playing) source.position = replay_clock(source, now);
  source.last_reading = now;
  if (!std::isnan(speed)) source.speed = std::clamp(speed, kMinSpeed, kMaxSpeed);
}

void seek_replay(ReplaySource& source, double target_ms, platform::MonotonicClock& clock) {
  const double target =
      std::isnan(target_ms) ? 0.0 : std::clamp(target_ms, 0.0, replay_duration(source));
  // Needs ascending times. For times 0, 100, 100, 200 and target 100 this finds index 3, past both
  // equal samples.
  const auto first_after = std::upper_bound(
      source.samples.begin(), source.samples.end(), target,
      [](double t, const RecordedSample& s) { return t < static_cast<double>(s.time_ms); });
  source.next = static_cast<std::size_t>(first_after - source.samples.begin());
  source.position = target;
  source.last_reading = clock.now();
}

}  // namespace varnell_core::recorder::replay
