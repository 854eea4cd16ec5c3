#pragma once

// `MaxState`: Max's memory within one session, part of the engine's state and touched only
// on the engine thread (no lock). The engine feeds it every completed lap (`max_record_lap`)
// and every published frame (`max_box_reminder`), hands it to `on_max_heard` for every
// sentence heard, and reads two fields itself: the quiet flag (the engineer's non-critical
// calls are held back while it is set) and the pending level (taken over after an answer).

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "max/max_answer.h"
#include "model/engine_settings.h"

namespace varnell_core::max {

inline constexpr std::size_t kMaxHistoryLaps = 50;

// One completed lap as Max keeps it.
struct MaxLap {
  std::vector<std::optional<double>> sector_times;  // ms, in sector order; none where absent
  double lap_ms = 0;
  bool valid = false;
};

enum class PitLane : std::uint8_t { Unknown, No, Yes };

struct MaxState {
  std::vector<MaxLap> history;                // oldest first, the newest 50 laps of the session
  std::uint32_t laps_since_stop = 0;          // the tyre age Max reports
  PitLane in_pit_lane = PitLane::Unknown;     // the last usable `flags.inPitLane`
  std::optional<double> last_fuel;            // the last usable `fuel.level`
  std::optional<std::uint32_t> reminder_lap;  // the lap count at which Max calls the driver in
  double listen_until_ms = 0;                 // end of the conversation window, engine frame clock
  std::optional<MaxAnswer> last_answer;       // what `Repeat` says again
  bool quiet = false;  // the driver asked for quiet: only critical engineer calls are spoken
  std::optional<model::EngineerLevel> pending_level;  // from "less" / "more"
};

// Appends the lap (the oldest dropped past 50) and counts one more lap on the tyres.
void max_record_lap(MaxState& max, double lap_ms, bool valid,
                    std::vector<std::optional<double>> sector_times);

// One published frame: a pit exit (or, without pit-lane data, a refuel of more than 1 unit
// from one frame to the next) restarts the tyre age; when the reminded lap has begun, the
// reminder is cleared and the box call "f_box_now" returned (and kept for `Repeat`).
// Allocates only when the call is made.
std::optional<MaxAnswer> max_box_reminder(MaxState& max, std::span<const double> values);

// Every field back to its initial value but `quiet`, which a new session keeps.
void reset_max_state(MaxState& max);

}  // namespace varnell_core::max
