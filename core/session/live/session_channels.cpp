/*
 * Works out the session, timing, delta, input-share and fuel channels of one frame and writes them
 * into the value array. The array is also an input: earlier progress, delta and trend and the
 * remaining session time are read from it. Progress is settled first, because it advances the
 * sector tracker and enters the race distance; the sector channels are read only after that
 * advance. Lap and fuel figures then feed the race projections. A value that is absent or not
 * finite is written as NaN.
 */
#include "session/live/session_channels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "normalized/channel_ids.h"
#include "util/nan.h"

namespace varnell_core::session::live {

namespace {

using normalized::channel_index;

using util::kNaN;
// Dividing by almost no distance gives a meaningless target: 2 litres over 0.01 laps would read
// 200 per lap.
constexpr double kMinTargetLaps = 0.05;

std::optional<double> finite(double v) {
  if (std::isfinite(v)) return v;
  return std::nullopt;
}

double or_nan(std::optional<double> v) { return v && std::isfinite(*v) ? *v : kNaN; }

// Laps still to drive in the race, when the race's length is known.
std::optional<double> race_laps_remaining(const model::SessionInput& in, std::span<double> values,
                                          std::optional<double> progress,
                                          std::optional<double> typical) {
  if (in.total_laps > 0) {
    if (!in.on_track) return std::nullopt;
    // Before the first lap has begun the whole race is still ahead.
    if (in.lap_count <= 0) return static_cast<double>(in.total_laps);
    const double p = progress.value_or(0);
    // In lap 3 of 10 at progress 0.25 this gives 10 - 3 + 1 - 0.25 = 7.75; past the last lap it
    // stops at 0.
    return std::max(static_cast<double>(in.total_laps) - in.lap_count + 1 - p, 0.0);
  }
  // Without a lap count the estimate rests on time, so session.timeRemaining must already be in
  // the array.
  const double remaining = values[channel_index("session.timeRemaining")];
  if (in.lap_count <= 0 || !in.on_track || !typical || !std::isfinite(remaining) || remaining < 0)
    return std::nullopt;
  // Also keeps the division below from having a zero divisor.
  if (*typical <= 0) return 0.0;
  const double f = std::clamp(progress.value_or(0), 0.0, 1.0);
  // The lap under way when time runs out is driven to its end. With 300000 ms left, 90000 ms laps
  // and f = 0.5: floor(3.33 + 0.5) + 1 - 0.5 = 3.5 laps.
  return std::max(std::floor(remaining / *typical + f) + 1 - f, 0.0);
}

// Infinity becomes NaN as well, so callers may pass on a quotient without checking its divisor.
void write(std::span<double> values, std::size_t index, double value) {
  values[index] = std::isfinite(value) ? value : kNaN;
}

}  // namespace

void write_session_channels(LiveSession& s, const model::SessionInput& in, std::span<double> values,
                            const FrameTerms& terms, const std::optional<DeltaReading>& reading,
                            const EngineSettings& settings) {
  // Progress, delta and trend, with their fallbacks.
  std::optional<double> progress, delta, trend;
  // With no new sample the three values are carried over from their channels, so this has to run
  // before those channels are written below.
  if (terms.counting && !terms.new_sample) {
    progress = finite(values[channel_index("timing.lapProgress")]);
    delta = finite(values[channel_index("delta.live")]);
    trend = finite(values[channel_index("delta.trend")]);
  } else if (reading) {
    progress = reading->progress;
    delta = reading->delta_ms;
    trend = reading->trend;
  }
  // The lap fraction from the input stands in only while driving in a counted lap; the range test
  // also turns away NaN.
  if (!progress && in.lap_count > 0 && terms.driving && in.lap_fraction && *in.lap_fraction >= 0 &&
      *in.lap_fraction <= 1)
    progress = in.lap_fraction;
  if (!delta && in.lap_count > 0 && terms.driving) delta = in.game_delta_ms;
  // While driving, the last known progress bridges a frame that has none. Otherwise it stays
  // absent and last_progress is cleared.
  if (terms.driving && !progress) progress = s.last_progress;
  // Set from the value: copied whole, the optional is read back over its two stores.
  if (progress)
    s.last_progress = *progress;
  else
    s.last_progress.reset();

  const RunningLap& lap = s.lap;
  const bool timed = in.lap_count > 0 && in.on_track && terms.fresh;
  const std::optional<double> reference =
      s.reference.lap ? std::optional<double>(s.reference.lap->time_ms) : std::nullopt;

  // A crossing moves what the snapshot shows of the sectors (current index, last and best
  // times), so the session event goes out while the lap is driven, not only at its end.
  if (progress && s.sector_tracker.advance(*progress, lap.elapsed_ms, !lap.partial))
    ++s.change_counter;
  // Read after the advance: on the frame that closes a sector at 30000 ms, the channels already
  // show the next sector, with a sector time of 0.
  const std::size_t sector = s.sector_tracker.current_sector();
  write(values, channel_index("timing.sector"), timed ? static_cast<double>(sector + 1) : kNaN);
  write(values, channel_index("timing.sectorTime"),
        timed ? lap.elapsed_ms - s.sector_tracker.sector_start_ms() : kNaN);
  write(values, channel_index("timing.lastSectorTime"),
        or_nan(s.sector_tracker.last_crossing_ms()));
  write(values, channel_index("timing.bestSectorTime"),
        or_nan(s.sector_tracker.best_time_ms(sector)));
  // Both values belong to the sector closed last, not to the current one.
  const auto crossing = s.sector_tracker.last_crossing_ms();
  const auto crossing_ref = s.sector_tracker.last_crossing_reference_ms();
  write(values, channel_index("timing.sectorDelta"),
        crossing && crossing_ref ? *crossing - *crossing_ref : kNaN);
  double theoretical = 0;
  for (std::size_t k = 0; k < s.sector_tracker.sector_count(); ++k) {
    const auto best = s.sector_tracker.best_time_ms(k);
    // One sector without a best makes the sum NaN, and it stays NaN through later additions, so a
    // total appears only when all sectors have a best.
    theoretical = best ? theoretical + *best : kNaN;
  }
  write(values, channel_index("timing.theoreticalBest"), theoretical);

  write(values, channel_index("timing.currentLapTime"), timed ? lap.elapsed_ms : kNaN);
  write(values, channel_index("timing.lapDistance"), timed ? lap.distance_m : kNaN);
  write(values, channel_index("timing.lapProgress"), or_nan(progress));
  write(values, channel_index("delta.live"), or_nan(delta));
  write(values, channel_index("delta.trend"), or_nan(trend));
  write(values, channel_index("timing.referenceLap"), or_nan(reference));
  // A 90000 ms reference with a delta of -250 predicts 89750 ms.
  write(values, channel_index("timing.predictedLap"),
        reference && delta ? *reference + *delta : kNaN);

  const LapFigures& figures = cached_lap_figures(s.lap_figures_cache, s.session_id, s.laps,
                                                 settings.excludeInvalidLaps, settings.fuelWindow);
  // Points into s.laps, which must therefore not change before the last use below.
  const LapSummary* newest_lap = s.laps.empty() ? nullptr : &s.laps.back().summary;
  write(values, channel_index("timing.sessionBest"), or_nan(figures.session_best));
  write(values, channel_index("timing.lastVsBest"),
        newest_lap && figures.session_best ? newest_lap->timeMs - *figures.session_best : kNaN);
  write(values, channel_index("timing.lapsCompleted"), static_cast<double>(s.laps.size()));
  write(values, channel_index("timing.lapConsistency"), or_nan(figures.consistency));
  write(values, channel_index("timing.rollingAvgLap"), or_nan(figures.rolling_avg));

  // Shares are of driving frames only: 30 braking frames out of 120 give 25 percent. Without
  // driving frames there is nothing to divide by and the channels are NaN.
  const double n = static_cast<double>(lap.driving_frames);
  const bool any_driving = lap.driving_frames > 0;
  write(values, channel_index("inputs.fullThrottlePctLap"),
        any_driving ? static_cast<double>(lap.full_throttle_frames) / n * 100 : kNaN);
  write(values, channel_index("inputs.brakingPctLap"),
        any_driving ? static_cast<double>(lap.braking_frames) / n * 100 : kNaN);
  write(values, channel_index("inputs.coastingPctLap"),
        any_driving ? static_cast<double>(lap.coasting_frames) / n * 100 : kNaN);

  const double fuel = in.fuel_level;
  // After refuelling, the level no longer tells what was burnt, so the channel goes blank; a level
  // slightly above the start reads as 0, not as negative use.
  write(values, channel_index("fuel.usedThisLap"),
        lap.fuel_at_start && in.fuel_capacity > 0 && !lap.refuelled && timed
            ? std::max(*lap.fuel_at_start - fuel, 0.0)
            : kNaN);
  write(values, channel_index("fuel.usedLastLap"),
        newest_lap ? or_nan(newest_lap->fuelUsed) : kNaN);
  const FuelFigures& f = figures.fuel;
  std::optional<double> rolling;
  // Without counted laps there is no average, and everything built on rolling below is left
  // absent.
  if (f.count > 0) rolling = f.rolling;
  write(values, channel_index("fuel.avgAll"), f.all);
  write(values, channel_index("fuel.avg3"), f.newest3);
  write(values, channel_index("fuel.avg5"), f.newest5);
  write(values, channel_index("fuel.avgRolling"), or_nan(rolling));
  // An average of 0 yields infinity or NaN here, which or_nan turns into NaN. With 30 litres and
  // 2.5 per lap the result is 12 laps.
  const std::optional<double> laps_left =
      rolling ? std::optional<double>(fuel / *rolling) : std::nullopt;
  write(values, channel_index("fuel.lapsRemaining"), or_nan(laps_left));
  write(values, channel_index("fuel.timeRemaining"),
        laps_left && figures.typical ? *laps_left * *figures.typical : kNaN);

  // Uses progress after its fallbacks, so the estimate can continue through a frame without a
  // reading.
  const std::optional<double> race_left =
      race_laps_remaining(in, values, progress, figures.typical);
  write(values, channel_index("session.raceLapsRemaining"), or_nan(race_left));
  if (rolling && race_left) {
    const double r = *rolling, left = *race_left;
    // With 20 litres, 2.5 per lap and 10 laps left, 25 are required, -5 is projected, the surplus
    // is -2 laps and the deficits are 5 litres and 2 laps.
    const double projected = fuel - r * left;
    write(values, channel_index("fuel.requiredToFinish"), r * left);
    write(values, channel_index("fuel.projectedAtFinish"), projected);
    write(values, channel_index("fuel.surplusLaps"), projected / r);
    write(values, channel_index("fuel.deficitLiters"), std::max(-projected, 0.0));
    write(values, channel_index("fuel.deficitLaps"), std::max(-projected / r, 0.0));
  } else {
    // Cleared explicitly, since the array would otherwise keep the numbers it held before.
    for (std::size_t index :
         {channel_index("fuel.requiredToFinish"), channel_index("fuel.projectedAtFinish"),
          channel_index("fuel.surplusLaps"), channel_index("fuel.deficitLiters"),
          channel_index("fuel.deficitLaps")})
      values[index] = kNaN;
  }
  write(values, channel_index("fuel.targetPerLap"),
        race_left && *race_left > kMinTargetLaps ? fuel / *race_left : kNaN);
  // Positive when the newest lap used more than the rolling average.
  write(values, channel_index("fuel.trend"),
        newest_lap && newest_lap->fuelUsed && rolling ? *newest_lap->fuelUsed - *rolling : kNaN);
  write(values, channel_index("session.state"), static_cast<double>(s.state));
}

}  // namespace varnell_core::session::live
