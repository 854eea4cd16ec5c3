/*
 * Turns two feeds, completed laps and published frames, into the tyre age, the lap history and the
 * box call. In a frame the pit-lane flag is handled before the fuel, because the first usable flag
 * switches the refuel rule off until the next reset.
 */
#include "max/max_state.h"

#include <limits>
#include <utility>

#include "normalized/channel_ids.h"
#include "normalized/frame_reading.h"

namespace varnell_core::max {

using normalized::channel_index;
using normalized::present;

void max_record_lap(MaxState& max, double lap_ms, bool valid,
                    std::vector<std::optional<double>> sector_times) {
  // Makes room before the append: with 50 laps stored, 50 - 50 + 1 = 1 lap goes and the push
  // brings the size back to 50.
  if (max.history.size() >= kMaxHistoryLaps)
    max.history.erase(max.history.begin(),
                      max.history.begin() +
                          static_cast<std::ptrdiff_t>(max.history.size() - kMaxHistoryLaps + 1));
  max.history.push_back({std::move(sector_times), lap_ms, valid});
  // The count stays at its maximum instead of wrapping to 0, which would look like fresh tyres.
  if (max.laps_since_stop < std::numeric_limits<std::uint32_t>::max()) ++max.laps_since_stop;
}

std::optional<MaxAnswer> max_box_reminder(MaxState& max, std::span<const double> values) {
  if (const auto pit = present(values, channel_index("flags.inPitLane"))) {
    const bool in_pit = *pit >= 0.5;
    if (!in_pit && max.in_pit_lane == PitLane::Yes) max.laps_since_stop = 0;  // out of the pits
    max.in_pit_lane = in_pit ? PitLane::Yes : PitLane::No;
  }
  if (const auto fuel = present(values, channel_index("fuel.level"))) {
    // Without any pit-lane flag from the game, a rise of the level is the only sign of a stop.
    if (max.last_fuel && *fuel > *max.last_fuel + 1 && max.in_pit_lane == PitLane::Unknown)
      max.laps_since_stop = 0;
    max.last_fuel = *fuel;
  }
  if (!max.reminder_lap) return std::nullopt;
  const auto lap = present(values, channel_index("timing.lapCount"));
  if (!lap || *lap < static_cast<double>(*max.reminder_lap)) return std::nullopt;
  // Cleared before the call is returned, so the following frames do not repeat it.
  max.reminder_lap.reset();
  MaxAnswer call{{"f_box_now"}, std::nullopt};
  max.last_answer = call;
  return call;
}

void reset_max_state(MaxState& max) {
  const bool quiet = max.quiet;
  max = MaxState{};
  max.quiet = quiet;
}

}  // namespace varnell_core::max
