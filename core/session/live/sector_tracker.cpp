/*
 * Keeps the sector boundaries and a matching list of empty splits, rebuilt whenever boundaries are
 * set or a lap begins or finishes.
 */
#include "session/live/sector_tracker.h"

#include <utility>

namespace varnell_core::session::live {

void SectorTracker::set_sector_boundaries(std::vector<double> boundaries) {
  boundaries_ = std::move(boundaries);
  // sector_count() reads boundaries_, so the new boundaries must be in place first.
  splits_.assign(sector_count(), std::nullopt);
}

void SectorTracker::begin_lap() { splits_.assign(sector_count(), std::nullopt); }

void SectorTracker::rewind_sector_lap(double /*time_ms*/) {}

std::vector<std::optional<double>> SectorTracker::finish_sector_lap(double /*elapsed_ms*/,
                                                                    bool /*valid*/) {
  std::vector<std::optional<double>> times(sector_count(), std::nullopt);
  begin_lap();
  return times;
}

}  // namespace varnell_core::session::live
