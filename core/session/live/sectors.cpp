/*
 * Times the sectors of the running lap and keeps the last, best and reference time of each.
 * advance closes sectors as progress reaches their boundaries, while finish_sector_lap closes the
 * final one, which has no boundary, then hands out the lap's times and starts over. Setting
 * boundaries resizes and clears every list, so reference times have to be installed afterwards.
 */
#include "session/live/sectors.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace varnell_core::session::live {

namespace {

// Built from the value, not copied whole: a copied optional is stored in two pieces and
// read back in one, a stalled load on every frame's sector channels.
std::optional<double> at(const std::vector<std::optional<double>>& times, std::size_t k) {
  if (k >= times.size() || !times[k]) return std::nullopt;
  return *times[k];
}

}  // namespace

void SectorTracker::set_sector_boundaries(std::vector<double> boundaries) {
  // NaN must go before the sort, because it breaks the ordering std::stable_sort requires.
  std::erase_if(boundaries, [](double b) { return !(b > 0 && b < 1); });
  std::stable_sort(boundaries.begin(), boundaries.end());
  boundaries_ = std::move(boundaries);
  const Times none(sector_count(), std::nullopt);
  lap_times_ = best_ = last_ = reference_ = none;
  last_crossing_.reset();
  current_ = 0;
  sector_start_ = 0;
}

void SectorTracker::begin_lap() {
  lap_times_.assign(sector_count(), std::nullopt);
  current_ = 0;
  sector_start_ = 0;
}

void SectorTracker::cross_sector_boundary(double elapsed_ms, bool best_allowed) {
  const std::size_t i = current_;
  current_ = std::min(i + 1, boundaries_.size());
  const double t = elapsed_ms - sector_start_;
  // current_ has already moved on, so the loop in advance ends even when no time is recorded.
  if (!(std::isfinite(t) && t > 0)) return;
  lap_times_[i] = t;
  last_[i] = t;
  last_crossing_ = std::pair{i, t};
  if (best_allowed && (!best_[i] || *best_[i] > t)) best_[i] = t;
  sector_start_ = elapsed_ms;
}

bool SectorTracker::advance(double progress, double elapsed_ms, bool best_allowed) {
  const std::size_t before = current_;
  // One frame may pass several boundaries: from a fresh lap with boundaries 0.3 and 0.5, progress
  // 0.6 at 30000 ms gives sector 0 30000 ms and leaves sector 1 absent, its time being 0.
  while (current_ < boundaries_.size() && progress >= boundaries_[current_])
    cross_sector_boundary(elapsed_ms, best_allowed);
  return current_ != before;
}

std::vector<std::optional<double>> SectorTracker::finish_sector_lap(double lap_ms,
                                                                    bool best_allowed) {
  // If a boundary was never reached, the open sector stays absent instead of taking the rest of
  // the lap.
  if (current_ == boundaries_.size()) cross_sector_boundary(lap_ms, best_allowed);
  Times times = std::exchange(lap_times_, Times(sector_count(), std::nullopt));
  current_ = 0;
  sector_start_ = 0;
  return times;
}

void SectorTracker::rewind_sector_lap(double time_ms) {
  double sum = 0;
  for (std::size_t i = 0; i < lap_times_.size(); ++i) {
    // With times 30000 and 40000, a rewind to 50000 keeps the first; the second ended at 70000, so
    // sector 1 is current again from 30000. Last and best times are untouched.
    if (lap_times_[i] && sum + *lap_times_[i] <= time_ms) {
      sum += *lap_times_[i];
      continue;
    }
    std::fill(lap_times_.begin() + static_cast<std::ptrdiff_t>(i), lap_times_.end(), std::nullopt);
    current_ = i;
    sector_start_ = sum;
    return;
  }
}

void SectorTracker::set_reference_sector_times(std::vector<std::optional<double>> times) {
  if (times.size() == sector_count())
    reference_ = std::move(times);
  else
    reference_.assign(sector_count(), std::nullopt);
}

SectorSnapshot SectorTracker::sector_snapshot() const {
  return {boundaries_, best_, last_, reference_, current_};
}

std::optional<double> SectorTracker::last_crossing_ms() const {
  if (!last_crossing_) return std::nullopt;
  return last_crossing_->second;
}

std::optional<double> SectorTracker::last_crossing_reference_ms() const {
  if (!last_crossing_) return std::nullopt;
  return at(reference_, last_crossing_->first);
}

std::optional<double> SectorTracker::best_time_ms(std::size_t sector) const {
  return at(best_, sector);
}

std::optional<double> SectorTracker::reference_time_ms(std::size_t sector) const {
  return at(reference_, sector);
}

}  // namespace varnell_core::session::live
