/*
 * Computes the statistics of a session's finished laps without building lists. lap_figures counts
 * first, because the means over the newest laps must know the totals to tell which laps to skip; a
 * second pass adds the values, and a walk back from the newest lap gathers the typical times.
 * cached_lap_figures repeats this only when its key changes, so a lap altered in place under the
 * same id goes unnoticed.
 */
#include "session/live/lap_figures.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "session/live/live_session.h"
#include "util/median.h"

namespace varnell_core::session::live {

namespace {

using util::kNaN;
constexpr double kMinFuelUsed = 0.001;
constexpr std::size_t kRecentLaps = 5;   // consistency and rolling average
constexpr std::size_t kTypicalLaps = 7;  // laps behind the typical lap time
constexpr double kTypicalMinMs = 1'000;
constexpr double kTypicalMaxMs = 3'600'000;

// An empty span gives NaN, so callers check the count first.
double mean(std::span<const double> v) {
  double sum = 0;
  for (double x : v) sum += x;
  return sum / static_cast<double>(v.size());
}

// Figures over every lap of the session: two passes and no lists. Each mean
// adds its values oldest first, as the lists they replaced did.

// The mean of the newest `count` of `total` values, fed oldest first.
struct NewestMean {
  std::size_t n = 0;
  std::size_t skip = 0;
  double sum = 0;

  // Of 7 values the newest 3 skip 4 and add ordinals 4, 5 and 6. `n` must stay declared before
  // `skip`, which is initialised from it.
  NewestMean(std::size_t count, std::size_t total) : n(std::min(count, total)), skip(total - n) {}
  void add(std::size_t ordinal, double v) {
    if (ordinal >= skip) sum += v;
  }
  double mean() const { return sum / static_cast<double>(n); }  // NaN for none
};

}  // namespace

LapFigures lap_figures(std::span<const LapRecord> laps, bool exclude_invalid,
                       std::uint64_t fuel_window) {
  LapFigures out;
  // The setting decides only for fuel and the typical time whether invalid laps count; best,
  // rolling average and consistency take valid laps regardless.
  auto fuel_used = [&](const LapSummary& l) -> std::optional<double> {
    if ((l.valid || !exclude_invalid) && l.fuelUsed && *l.fuelUsed > kMinFuelUsed)
      return *l.fuelUsed;
    return std::nullopt;
  };
  std::size_t valid = 0;
  for (const LapRecord& r : laps) {
    const LapSummary& l = r.summary;
    if (l.valid) {
      ++valid;
      if (!out.session_best || l.timeMs < *out.session_best) out.session_best = l.timeMs;
    }
    if (fuel_used(l)) ++out.fuel.count;
  }

  const std::size_t fuels = out.fuel.count;
  // Limited in 64 bits before the cast, so a huge window cannot be cut short by a narrower size_t.
  // A window of 0 becomes 1 below, which is the newest fuel figure alone.
  const auto window = static_cast<std::size_t>(std::min<std::uint64_t>(fuel_window, fuels));
  NewestMean all(fuels, fuels), newest3(3, fuels), newest5(5, fuels),
      rolling(std::max<std::size_t>(window, 1), fuels);
  std::array<double, kRecentLaps> recent{};  // the newest valid times, oldest first
  const std::size_t recent_n = std::min(kRecentLaps, valid);
  std::size_t valid_seen = 0, fuel_seen = 0, kept = 0;
  for (const LapRecord& r : laps) {
    const LapSummary& l = r.summary;
    // The counter moves on valid laps only, as && stops before it otherwise. With 8 valid laps,
    // ordinals 3 to 7 are kept.
    if (l.valid && valid_seen++ >= valid - recent_n) recent[kept++] = l.timeMs;
    if (const auto used = fuel_used(l)) {
      for (NewestMean* m : {&all, &newest3, &newest5, &rolling}) m->add(fuel_seen, *used);
      ++fuel_seen;
    }
  }
  if (fuels > 0) out.fuel = {fuels, all.mean(), newest3.mean(), newest5.mean(), rolling.mean()};
  if (recent_n > 0) {
    const auto times = std::span<const double>(recent).first(recent_n);
    const double m = mean(times);
    out.rolling_avg = m;
    if (recent_n >= 2) {
      double sq = 0;
      // The standard deviation over n, not n - 1: times of 90000 and 90200 have the mean 90100 and
      // give 100. A single lap has no consistency.
      for (double x : times) sq += (x - m) * (x - m);
      out.consistency = std::sqrt(sq / static_cast<double>(recent_n));
    }
  }

  std::array<double, kTypicalLaps> typical{}, sorted{}, near{};  // newest first
  std::size_t count = 0;
  for (auto it = laps.rbegin(); it != laps.rend() && count < kTypicalLaps; ++it) {
    const LapSummary& l = it->summary;
    // Skipped laps do not use up one of the seven places; the walk just goes further back.
    if (exclude_invalid && !l.valid) continue;
    if (l.timeMs > kTypicalMinMs && l.timeMs < kTypicalMaxMs) typical[count++] = l.timeMs;
  }
  const std::size_t near_n =
      util::values_near_median(std::span<const double>(typical).first(count), sorted, near);
  if (near_n > 0) out.typical = mean(std::span<const double>(near).first(near_n));
  return out;
}

const LapFigures& cached_lap_figures(LapFiguresCache& cache, const std::string& session_id,
                                     std::span<const LapRecord> laps, bool exclude_invalid,
                                     std::uint64_t fuel_window) {
  const std::string_view newest = laps.empty() ? std::string_view() : laps.back().summary.lapId;
  // A fresh cache has the largest possible lap count, so the first call computes even for an empty
  // list.
  if (cache.lap_count != laps.size() || cache.newest_lap_id != newest ||
      cache.session_id != session_id || cache.exclude_invalid != exclude_invalid ||
      cache.fuel_window != fuel_window) {
    cache.figures = lap_figures(laps, exclude_invalid, fuel_window);
    cache.session_id = session_id;
    cache.lap_count = laps.size();
    // Copied into the cache's own string, since the view points into the lap list.
    cache.newest_lap_id = newest;
    cache.exclude_invalid = exclude_invalid;
    cache.fuel_window = fuel_window;
  }
  // The reference is into the cache, so a later call with another key changes what the caller
  // sees.
  return cache.figures;
}

}  // namespace varnell_core::session::live
