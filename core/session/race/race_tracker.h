#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "model/car_standing.h"
#include "session/records/lap_summary.h"
#include "session/records/race_records.h"

// The race event tracker of one stored live session: turns what the engine sees (frames,
// completed laps, breaks in the frame timing, the end) into session events and periodic
// race observations. It is the only producer of SessionEvent and RaceObservation values.
//
// Owned by the engine thread, one tracker per stored live session; no lock, no input or
// output of its own, and nothing here fails. Every call returns a RaceUpdate, possibly
// empty; the engine hands the non-empty ones to the session writer by value.
//
// Times: `observed_at_ms` and event times are wall-clock Unix ms; `clock_ms` is the
// engine's monotonic clock in ms from an instant the engine holds; speeds in m/s.
namespace varnell_core::session::race {

// The pit-lane signal of a frame ("flags.inPitLane": 0 out, 1 in, anything else unknown).
enum class PitSignal : std::uint8_t { Unknown, Out, In };

// The signal of a frame's "flags.inPitLane" value: exactly 0 is out, exactly 1 is in, any
// other value (0.5, NaN for a missing channel) is unknown.
PitSignal pit_signal_of(double in_pit_lane);

// What the engine passes for every frame of a live source. An unusable frame (not on
// track, paused, loading, stale timing) carries no speed, standings, lap or position and an
// unknown pit signal; the tracker takes the input as given.
struct RaceObservationInput {
  bool speed_present = false;                                // the frame has a finite vehicle.speed
  double speed = 0;                                          // m/s
  std::optional<std::vector<model::CarStanding>> standings;  // the engine's current list
  std::optional<std::int32_t> lap;                           // the game's lap counter
  std::optional<std::uint32_t> position;  // race.position when a whole number 1..1000
  std::int64_t observed_at_ms = 0;        // wall-clock Unix ms of the frame
  double clock_ms = 0;                    // engine monotonic clock, ms
  PitSignal pit_signal = PitSignal::Unknown;
};

// A pit-lane visit in progress.
struct PitVisit {
  double entry_clock_ms = 0;  // engine clock at the entry
  // Absent until the visit sees a usable speed; then the sum of the clock steps between
  // consecutive in-pit observations whose speeds were both usable and at most 1.0 m/s.
  std::optional<double> stationary_ms;
};

// The tracker's state. Plain data so that the engine's tests and tools can look at it;
// change it only through the operations below.
struct RaceTracker {
  // Made when the engine starts storing a new live session (the "sessionStarted" time).
  explicit RaceTracker(std::int64_t started_at_ms) : started_at_ms(started_at_ms) {}

  std::int64_t started_at_ms = 0;
  std::optional<std::int32_t> current_lap;        // last lap seen in 1..1,000,000
  std::optional<std::uint32_t> current_position;  // last position seen in 1..1000
  std::vector<model::CarStanding> standings;      // last non-empty cleaned list
  std::set<std::string> seen_lap_ids;             // laps that made a "lapCompleted"
  std::optional<PitVisit> pit_visit;
  PitSignal last_pit_signal = PitSignal::Unknown;  // of the last observation in the pit timing
  bool last_speed_ok = false;           // the previous in-visit observation's speed was usable
  double last_speed = 0;                // and that speed, m/s
  std::optional<double> last_clock_ms;  // engine clock of the last observation in the pit timing
  std::optional<std::int64_t> last_observed_at_ms;
  double clock_total_ms = 0;  // sum of the forward clock steps between observations
  std::optional<double> last_emitted_total_ms;  // clock_total_ms at the last observation emitted
  bool started = false;
  bool ended = false;  // nothing more is made from observations or laps
  bool pit_signal_available = false;
  bool observation_emitted = false;
};

// Emitted at most once per this much accumulated engine clock.
inline constexpr double kObservationIntervalMs = 5000.0;
// A step of the engine clock above this breaks the pit timing (the visit is interrupted).
inline constexpr double kPitClockGapMs = 2000.0;
// Speeds at or below this count as standing still, m/s.
inline constexpr double kStationarySpeed = 1.0;

// One frame: the session start on the first call, the pit timing, and an observation when
// 5000 ms of engine clock have passed since the last one. Nothing after the end.
records::RaceUpdate fold_race_observation(RaceTracker& tracker, const RaceObservationInput& input);

// The pit update of one observation (part of fold_race_observation, with the clock already
// checked): opens, measures and closes visits from the observation's signal and the last
// one, appending its event at `observed_at_ms` to `out`. `last_clock_ms` is still the
// previous observation's.
void race_pit_update(RaceTracker& tracker, const RaceObservationInput& input, bool speed_usable,
                     records::RaceUpdate& out);

// After the storage message of a completed lap: one "lapCompleted" per lap id (laps with an
// empty id are never repeats). Nothing after the end.
records::RaceUpdate race_lap_completed(RaceTracker& tracker, std::int64_t now_ms,
                                       const records::LapSummary& lap);

// The frame timing broke (first frame, a negative, NaN or > 500 ms step; games other than
// GT7): an open visit becomes "pitInterrupted" and the pit timing starts over. Also after
// the end.
records::RaceUpdate race_timing_break(RaceTracker& tracker, std::int64_t now_ms);

// The live session ended: an open visit is interrupted, "sessionEnded" is made, and the last
// observation is emitted when the tracker saw one. A second end makes nothing.
records::RaceUpdate race_session_ended(RaceTracker& tracker, std::int64_t now_ms);

// A standings list as the tracker and the store keep it: cars above position 1000 dropped,
// negative or non-finite lastLapMs, bestLapMs, gapMs and intervalMs removed. May be empty.
std::vector<model::CarStanding> clean_race_standings(const std::vector<model::CarStanding>& cars);

}  // namespace varnell_core::session::race
