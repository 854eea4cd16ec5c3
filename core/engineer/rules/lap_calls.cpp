/*
 * Turns a completed lap into proposed calls and updates the records that later laps are compared
 * with, all of them kept in the queue passed in. The lap goes through a chain of gates: the armed
 * flag, the race and gap calls, the finish, validity, then a usable time. A lap stopped at a gate
 * leaves the records behind it untouched, so an invalid lap never moves the best lap or the sector
 * bests. Lap and sector comparisons use the bests from before this lap, which are replaced
 * afterwards.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "engineer/rules/engineer_rules.h"
#include "normalized/channel_ids.h"

namespace varnell_core::engineer::rules {

namespace {

using normalized::channel_index;
using queue::clip_id;
using Tier = queue::CallTier;

constexpr double kBestMarginMs = 50;      // a new best must beat the old by more than this
constexpr double kImprovingStepMs = 150;  // each lap of an improving run, at least
// With a best of 100,000 ms, a kept lap counts as consistent up to 100,600 ms.
constexpr double kConsistentRatio = 1.006;
// With a best of 90,000 ms, a lap is slow above 92,700 ms.
constexpr double kSlowRatio = 1.03;
constexpr double kSectorBetterMs = 150;
constexpr double kSectorSlowMs = 400;
constexpr std::size_t kKeptLapTimes = 4;

void say_with_cooldown(EngineerQueue& q, queue::ClipId clip, Tier tier, double cooldown_ms) {
  queue::engineer_say(q, clip, tier, false);
  queue::engineer_cooldown(q, clip, cooldown_ms);
}

// The best lap of the other cars of the standings (+inf when none has one).
double others_best_ms(std::span<const model::CarStanding> standings) {
  double best = std::numeric_limits<double>::infinity();
  for (const auto& car : standings)
    if (!car.player && car.bestLapMs) best = std::min(best, *car.bestLapMs);
  return best;
}

void sector_calls(EngineerQueue& q, const std::vector<std::optional<double>>& times,
                  bool improved) {
  // The records only grow here, so a lap reporting fewer sectors keeps those of the others.
  if (q.best_sectors.size() < times.size()) q.best_sectors.resize(times.size());
  if (q.slow_sector_counts.size() < times.size()) q.slow_sector_counts.resize(times.size(), 0);
  constexpr std::array<queue::ClipId, 3> kSlowSector = {clip_id("volta_05"), clip_id("volta_06"),
                                                        clip_id("volta_07")};
  for (std::size_t i = 0; i < times.size(); ++i) {
    // The negated test also skips NaN. A skipped sector keeps its best and its slow count, so a
    // slow run carries on over the gap.
    if (!times[i] || !(*times[i] > 0)) continue;
    const double s = *times[i];
    auto& best = q.best_sectors[i];
    auto& count = q.slow_sector_counts[i];
    if (!best) {
      count = 0;
    } else if (s < *best - kSectorBetterMs && !improved && q.laps_completed >= 3) {
      say_with_cooldown(q, clip_id("volta_08"), Tier::Info, 450'000);
      count = 0;
    } else if (s > *best + kSectorSlowMs) {
      // With a best of 30,000 ms, 30,500 ms counts as slow; the second such lap in a row makes the
      // call and restarts the count. Sectors past the third have no clip and only count.
      ++count;
      if (i < kSlowSector.size() && count >= 2) {
        say_with_cooldown(q, kSlowSector[i], Tier::Info, 540'000);
        count = 0;
      }
    } else {
      count = 0;
    }
    best = best ? std::min(*best, s) : s;
  }
}

}  // namespace

bool gap_trend_update(GapTrend& trend, bool present, double gap_ms) {
  // A missing or non-positive gap restarts the three-lap window but leaves the latch as it is.
  if (!present || !(gap_ms > 0)) {
    trend.count = 0;
    return false;
  }
  // The latch opens only above 2,500 ms while a call needs 1,500 ms or less, so a gap hovering
  // around 1,500 ms is called once.
  if (gap_ms > 2'500) trend.latched = false;
  if (trend.count == trend.gaps.size()) {
    trend.gaps[0] = trend.gaps[1];
    trend.gaps[1] = trend.gaps[2];
    trend.gaps[2] = gap_ms;
  } else {
    trend.gaps[trend.count++] = gap_ms;
  }
  const auto& g = trend.gaps;
  if (gap_ms > 1'500 || trend.count < 3 || trend.latched) return false;
  // Gaps of 2,400, 1,900 and 1,400 ms close by 500 ms a lap and pass; 1,900, 1,700 and 1,400 ms
  // close by 250 and do not.
  if (!(g[0] > g[1] && g[1] > g[2]) || (g[0] - g[2]) * 0.5 < 300) return false;
  trend.latched = true;
  return true;
}

void engineer_lap_calls(EngineerQueue& q, const session::records::LapSummary& lap,
                        FrameValues values, std::span<const model::CarStanding> standings) {
  // Counted before the armed check, so laps driven unarmed still count towards the lap thresholds
  // below.
  ++q.laps_completed;
  if (!q.armed) return;

  const auto total = present(values, channel_index("timing.totalLaps"));
  const auto position = present_i32(values, channel_index("race.position"));
  const bool race = (total && *total > 0) || (position && *position >= 1);
  if (race) {
    const auto ahead = present(values, channel_index("race.gapAhead"));
    if (gap_trend_update(q.gap_ahead_trend, ahead.has_value(), ahead.value_or(0)))
      queue::engineer_say(q, clip_id("posicao_05"), Tier::Important, false);
    const auto behind = present(values, channel_index("race.gapBehind"));
    if (gap_trend_update(q.gap_behind_trend, behind.has_value(), behind.value_or(0)))
      queue::engineer_say(q, clip_id("posicao_04"), Tier::Important, false);
    if (q.laps_completed == 1 && position && *position >= 1 && q.grid_position &&
        *position <= *q.grid_position)
      queue::engineer_say_once_per_session(q, clip_id("largada_02"), Tier::Important, false);
  }

  const double t = total.value_or(0);
  if (t > 0) {
    const double number = lap.number;
    if (number >= t) {
      engineer_finish_call(q, values);
      return;
    }
    if (number == t - 1)
      queue::engineer_say_once_per_session(q, clip_id("volta_10"), Tier::Important, true);
    // Rounds down: with 7 laps in total the call comes after lap 3.
    if (t >= 6 && number == std::floor(t * 0.5))
      queue::engineer_say_once_per_session(q, clip_id("volta_11"), Tier::Info, false);
  }

  if (!lap.valid) {
    if (lap.offTrackEvents > 0 || lap.invalidReason)
      say_with_cooldown(q, clip_id("volta_09"), Tier::Important, 270'000);
    return;
  }
  // A lap without a usable time (estimated, not above 0, or not finite) judges nothing.
  if (lap.estimated || !std::isfinite(lap.timeMs) || lap.timeMs <= 0) return;
  const double time = lap.timeMs;

  // False on the first timed lap, which has no best to beat. Against 90,000 ms, 89,940 improves
  // and 89,960 does not, though it still becomes the stored best.
  const bool improved = q.best_lap_ms && time < *q.best_lap_ms - kBestMarginMs;
  if (improved && q.laps_completed > 2) {
    // With no timed rival the others' best is infinite, so an improved race lap with standings
    // present counts as the race best.
    const bool race_best = !standings.empty() && race && time < others_best_ms(standings);
    if (race_best)
      say_with_cooldown(q, clip_id("volta_02"), Tier::Important, 270'000);
    else
      say_with_cooldown(q, clip_id("volta_01"), Tier::Info, 270'000);
  }
  const double best = q.best_lap_ms ? std::min(*q.best_lap_ms, time) : time;

  q.lap_times.push_back(time);
  if (q.lap_times.size() > kKeptLapTimes) q.lap_times.erase(q.lap_times.begin());
  const auto& times = q.lap_times;

  if (times.size() >= 3) {
    const double t1 = times[times.size() - 3];
    const double t2 = times[times.size() - 2];
    const double t3 = times[times.size() - 1];
    // Laps of 91,000, 90,800 and 90,600 ms qualify when an earlier best of 90,500 ms still stands;
    // a new best has its own call instead.
    if (t1 - kImprovingStepMs > t2 && t2 - kImprovingStepMs > t3 && !improved)
      say_with_cooldown(q, clip_id("volta_12"), Tier::Info, 900'000);
  }
  const bool consistent = times.size() == kKeptLapTimes &&
                          std::all_of(times.begin(), times.end(),
                                      [best](double x) { return x <= kConsistentRatio * best; });
  if (consistent && !improved) {
    say_with_cooldown(q, clip_id("volta_04"), Tier::Info, 720'000);
  } else if (time > kSlowRatio * best && q.laps_completed > 3) {
    say_with_cooldown(q, clip_id("volta_03"), Tier::Info, 540'000);
  }

  sector_calls(q, lap.sectorTimes, improved);
  q.best_lap_ms = best;
}

}  // namespace varnell_core::engineer::rules
