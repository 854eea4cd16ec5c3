/*
 * Turns a stream of race observations into events and occasional observation records, with all
 * memory held in a RaceTracker. Each fold first takes over position, standings and lap, then
 * decides from the session clock whether pit timing can continue, and last decides whether an
 * observation is due. A clock that is unusable, goes back or jumps too far interrupts an open pit
 * visit instead of giving it a wrong duration. Once the session has ended, further folds and laps
 * give empty updates.
 */
#include "session/race/race_tracker.h"

#include <cmath>
#include <utility>

namespace varnell_core::session::race {

namespace {

using model::CarStanding;
using records::new_race_event;
using records::RaceObservation;
using records::RaceUpdate;
using records::SessionEventKind;

constexpr std::int32_t kMaxLap = 1'000'000;
constexpr std::uint32_t kMaxPosition = 1000;
constexpr double kMaxUsableSpeed = 150.0;  // m/s; above it the speed is not trusted

// An event as the tracker makes it unless a step says otherwise: the current lap and
// position, no lap id, duration or stationary time.
void add_event(RaceUpdate& out, const RaceTracker& t, SessionEventKind kind, std::int64_t at_ms,
               bool complete, std::optional<double> duration_ms = std::nullopt,
               std::optional<double> stationary_ms = std::nullopt) {
  out.events.push_back(new_race_event(kind, at_ms, t.current_lap, std::nullopt, t.current_position,
                                      duration_ms, stationary_ms, complete));
}

// Closes an open visit as "pitInterrupted" at `at_ms`; nothing without a visit.
void close_visit(RaceTracker& t, std::int64_t at_ms, RaceUpdate& out) {
  if (!t.pit_visit) return;
  // Copied before the reset, which destroys the visit, so the event can still report the
  // stationary time.
  const std::optional<double> stationary = t.pit_visit->stationary_ms;
  t.pit_visit.reset();
  add_event(out, t, SessionEventKind::PitInterrupted, at_ms, false, std::nullopt, stationary);
}

// The pit timing stops: the visit is interrupted and the next observation starts over.
void break_pit_timing(RaceTracker& t, std::int64_t at_ms, RaceUpdate& out) {
  close_visit(t, at_ms, out);
  t.last_clock_ms.reset();
  t.last_pit_signal = PitSignal::Unknown;
}

// Needs last_observed_at_ms to be set; the fold sets it beforehand and the session end checks it.
void emit_observation(RaceTracker& t, RaceUpdate& out) {
  out.observation = RaceObservation{*t.last_observed_at_ms,
                                    t.current_position,
                                    t.standings,
                                    t.pit_signal_available,
                                    false,
                                    std::string(records::kNormalizedTelemetry)};
}

bool keeps_time(const std::optional<double>& ms) { return ms && std::isfinite(*ms) && *ms >= 0; }

void clean_time(std::optional<double>& ms) {
  if (ms && !keeps_time(ms)) ms.reset();
}

}  // namespace

// Only exactly 0 and 1 are known signals; anything else, NaN included, is Unknown.
PitSignal pit_signal_of(double in_pit_lane) {
  if (in_pit_lane == 0) return PitSignal::Out;
  if (in_pit_lane == 1) return PitSignal::In;
  return PitSignal::Unknown;
}

// A car placed beyond 1000 is left out. A negative or non-finite time is cleared on its own and
// the car stays.
std::vector<CarStanding> clean_race_standings(const std::vector<CarStanding>& cars) {
  std::vector<CarStanding> kept;
  kept.reserve(cars.size());
  for (const CarStanding& car : cars) {
    if (car.position > kMaxPosition) continue;
    CarStanding& c = kept.emplace_back(car);
    clean_time(c.lastLapMs);
    clean_time(c.bestLapMs);
    clean_time(c.gapMs);
    clean_time(c.intervalMs);
  }
  return kept;
}

// Steps the pit state from the last signal to the new one. An entry needs a known Out before In,
// so a car first seen in the pit lane opens no visit, and its departure gives no exit event. An
// Unknown signal interrupts an open visit.
void race_pit_update(RaceTracker& t, const RaceObservationInput& in, bool speed_usable,
                     RaceUpdate& out) {
  const PitSignal s = in.pit_signal;
  const PitSignal l = t.last_pit_signal;
  const std::int64_t at = in.observed_at_ms;
  if (s == PitSignal::Unknown) {
    close_visit(t, at, out);
    t.last_pit_signal = PitSignal::Unknown;
    return;
  }
  if (l == PitSignal::Unknown) {  // first known signal: a car first seen in the pit has no entry
    t.last_pit_signal = s;
    return;
  }
  if (s == PitSignal::In && l == PitSignal::Out) {
    // Stationary time starts at 0 with a usable speed and otherwise stays unset, which keeps "not
    // measured" apart from "did not stop".
    t.pit_visit = PitVisit{in.clock_ms, speed_usable ? std::optional<double>(0.0) : std::nullopt};
    t.last_speed_ok = speed_usable;
    t.last_speed = in.speed;
    add_event(out, t, SessionEventKind::PitEntry, at, false);
    t.last_pit_signal = PitSignal::In;
    return;
  }
  if (s == PitSignal::In) {  // still in the pit lane
    if (t.pit_visit && t.last_clock_ms) {
      if (speed_usable) {
        double& stationary =
            t.pit_visit->stationary_ms.emplace(t.pit_visit->stationary_ms.value_or(0.0));
        // Time counts only when both ends of the interval are at or below the stationary speed:
        // from clock 10 000 to 10 100 that adds 100 ms. last_clock_ms is still the previous
        // observation's, because the fold updates it after this call.
        if (t.last_speed_ok && t.last_speed <= kStationarySpeed && in.speed <= kStationarySpeed)
          stationary += in.clock_ms - *t.last_clock_ms;
      }
      t.last_speed_ok = speed_usable;
      t.last_speed = in.speed;
    }
    return;
  }
  if (l == PitSignal::In && t.pit_visit) {  // out after in: the visit ends
    const PitVisit visit = *t.pit_visit;
    t.pit_visit.reset();
    // Entry to exit on the session clock: in at 50 000 and out at 75 000 gives 25 000 ms.
    const double duration = in.clock_ms - visit.entry_clock_ms;
    if (std::isfinite(duration) && duration >= 0)
      add_event(out, t, SessionEventKind::PitExit, at, true, duration, visit.stationary_ms);
    else
      add_event(out, t, SessionEventKind::PitInterrupted, at, false, std::nullopt,
                visit.stationary_ms);
  }
  t.last_pit_signal = PitSignal::Out;
}

RaceUpdate fold_race_observation(RaceTracker& t, const RaceObservationInput& in) {
  RaceUpdate out;
  if (t.ended) return out;

  // Negative zero compares equal to zero, so it counts as a usable clock.
  const bool clock_usable = std::isfinite(in.clock_ms) && in.clock_ms >= 0;
  // Sums forward steps only. Clocks 1000, 1500, 200, 700, 900 add 500 and 200: the step back
  // clears the last clock, so 700 merely sets a new starting point.
  if (clock_usable && t.last_clock_ms && in.clock_ms >= *t.last_clock_ms)
    t.clock_total_ms += in.clock_ms - *t.last_clock_ms;
  t.last_observed_at_ms = in.observed_at_ms;
  if (in.position && *in.position >= 1 && *in.position <= kMaxPosition)
    t.current_position = in.position;
  if (in.standings) {
    std::vector<CarStanding> cleaned = clean_race_standings(*in.standings);
    // If no car survives the cleaning, the previous standings remain.
    if (!cleaned.empty()) t.standings = std::move(cleaned);
  }
  if (in.lap && *in.lap >= 1 && *in.lap <= kMaxLap) t.current_lap = in.lap;
  if (in.pit_signal != PitSignal::Unknown) t.pit_signal_available = true;
  if (!t.started) {
    t.started = true;
    // Dated with the tracker's start time, not with this first observation.
    add_event(out, t, SessionEventKind::SessionStarted, t.started_at_ms, true);
  }

  const bool speed_usable =
      in.speed_present && std::isfinite(in.speed) && in.speed >= 0 && in.speed <= kMaxUsableSpeed;
  if (!clock_usable) {
    break_pit_timing(t, in.observed_at_ms, out);
  } else if (!t.last_clock_ms) {
    race_pit_update(t, in, speed_usable, out);
    t.last_clock_ms = in.clock_ms;
  } else if (in.clock_ms < *t.last_clock_ms) {  // the clock went back: no pit update
    break_pit_timing(t, in.observed_at_ms, out);
  } else {
    if (in.clock_ms - *t.last_clock_ms > kPitClockGapMs) {
      // The car's doings during a long gap are unknown, so the visit ends here. With the signal
      // set to Unknown, the update below only takes note of the new signal.
      close_visit(t, in.observed_at_ms, out);
      t.last_pit_signal = PitSignal::Unknown;
    }
    race_pit_update(t, in, speed_usable, out);
    t.last_clock_ms = in.clock_ms;
  }

  // The interval is measured on the summed clock, so a clock that restarts cannot hold
  // observations back. The first one goes out at once.
  if (t.observation_emitted && t.last_emitted_total_ms &&
      t.clock_total_ms - *t.last_emitted_total_ms < kObservationIntervalMs)
    return out;
  emit_observation(t, out);
  t.observation_emitted = true;
  t.last_emitted_total_ms = t.clock_total_ms;
  return out;
}

// A lap id already seen gives no second event, while laps without an id cannot be told apart and
// are each reported. The event carries the lap's own number even when it is out of range for
// current_lap.
RaceUpdate race_lap_completed(RaceTracker& t, std::int64_t now_ms, const records::LapSummary& lap) {
  RaceUpdate out;
  if (t.ended) return out;
  if (!lap.lapId.empty() && !t.seen_lap_ids.insert(lap.lapId).second) return out;
  if (lap.number >= 1 && lap.number <= kMaxLap) t.current_lap = lap.number;
  out.events.push_back(
      new_race_event(SessionEventKind::LapCompleted, now_ms, lap.number,
                     lap.lapId.empty() ? std::nullopt : std::optional<std::string>(lap.lapId),
                     t.current_position, std::nullopt, std::nullopt, true));
  return out;
}

RaceUpdate race_timing_break(RaceTracker& t, std::int64_t now_ms) {
  RaceUpdate out;
  break_pit_timing(t, now_ms, out);
  return out;
}

// Takes effect once. An open visit is interrupted before the end event, so the events stay in
// order, and a last observation goes out regardless of the interval.
RaceUpdate race_session_ended(RaceTracker& t, std::int64_t now_ms) {
  RaceUpdate out;
  if (t.ended) return out;
  close_visit(t, now_ms, out);
  add_event(out, t, SessionEventKind::SessionEnded, now_ms, true);
  if (t.last_observed_at_ms) emit_observation(t, out);
  t.ended = true;
  return out;
}

}  // namespace varnell_core::session::race
