/*
 * Condenses the lap history, live channel values and standings into the figures a spoken or
 * written answer draws on: sector loss, recent average, pace trend and race best. Each figure is
 * filled in only when enough data supports it, so a caller has to expect absent ones. Laps run
 * oldest first, and nothing is kept between calls.
 */
#include <algorithm>
#include <array>
#include <cmath>

#include "max/answers.h"
#include "normalized/channel_ids.h"
#include "normalized/frame_reading.h"

namespace varnell_core::max {
namespace {

constexpr double kSectorLossMs = 30;  // a smaller loss is no answer to "where am I losing"
constexpr double kTrendMs = 150;      // a smaller change of the average is flat pace
constexpr std::size_t kRecentLaps = 3;

bool counts(const MaxLap& lap) { return lap.valid && lap.lap_ms > 0; }

// A sector time that can be compared: present and finite.
std::optional<double> sector_time(const MaxLap& lap, std::size_t i) {
  if (i >= lap.sector_times.size() || !lap.sector_times[i] || !std::isfinite(*lap.sector_times[i]))
    return std::nullopt;
  return *lap.sector_times[i];
}

// Precondition: at least one lap, since an empty span would divide zero by zero.
double mean(std::span<const double> laps) {
  double sum = 0;
  for (double ms : laps) sum += ms;
  return sum / static_cast<double>(laps.size());
}

// The newest lap's sector that lost most against the best of the valid laps, above 30 ms.
std::optional<std::pair<std::uint32_t, double>> sector_loss(const std::vector<MaxLap>& history) {
  if (history.empty()) return std::nullopt;
  // The newest lap is taken even when it does not count; only the best times it is compared with
  // must come from counting laps.
  const MaxLap& newest = history.back();
  std::optional<std::pair<std::uint32_t, double>> worst;
  for (std::size_t i = 0; i < newest.sector_times.size(); ++i) {
    const auto time = sector_time(newest, i);
    if (!time) continue;
    std::optional<double> best;
    for (const MaxLap& lap : history) {
      if (!counts(lap)) continue;
      if (const auto t = sector_time(lap, i); t && (!best || *t < *best)) best = t;
    }
    if (!best) continue;
    const double loss = *time - *best;
    // Strict comparisons: a loss of exactly 30 ms is dropped, and of two equal losses the earlier
    // sector stays. Sectors are numbered from 1 in the result.
    if (loss > kSectorLossMs && (!worst || loss > worst->second))
      worst = std::pair{static_cast<std::uint32_t>(i + 1), loss};
  }
  return worst;
}

}  // namespace

MaxAnswerContext max_answer_context(const MaxState& max, std::span<const double> values,
                                    std::span<const model::CarStanding> standings) {
  MaxAnswerContext context;
  context.laps_since_stop = max.laps_since_stop;

  std::array<double, kMaxHistoryLaps> valid{};
  std::size_t n = 0;
  for (const MaxLap& lap : max.history)
    if (counts(lap) && n < valid.size()) valid[n++] = lap.lap_ms;
  if (n >= 1) context.sector_loss = sector_loss(max.history);
  if (n >= 2) {
    const std::size_t k = std::min(kRecentLaps, n);
    const double recent = mean(std::span(valid).subspan(n - k, k));
    context.recent_average_ms = recent;
    // The trend needs two laps before the recent three, so at least five. With n = 5, laps 0-1 are
    // compared with 2-4; with n = 8, laps 2-4 with 5-7.
    if (n >= k + 2) {
      const std::size_t from = n >= 2 * k ? n - 2 * k : 0;
      const double d = recent - mean(std::span(valid).subspan(from, n - k - from));
      if (d < -kTrendMs) context.trend = PaceTrend::Faster;
      if (d > kTrendMs) context.trend = PaceTrend::Slower;
    }
  }

  // Without standings there is no race best, even when the own best lap is known.
  if (!standings.empty()) {
    std::optional<double> best;
    const auto take = [&](double ms) {
      // Zero, negative and NaN times all fail this test.
      if (ms > 0 && (!best || ms < *best)) best = ms;
    };
    for (const model::CarStanding& car : standings)
      if (car.bestLapMs) take(*car.bestLapMs);
    if (const auto own = normalized::present(values, normalized::channel_index("timing.bestLap")))
      take(*own);
    context.race_best_ms = best;
  }
  return context;
}

}  // namespace varnell_core::max
