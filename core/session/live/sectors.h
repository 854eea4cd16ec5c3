#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "session/records/session_snapshot.h"

namespace varnell_core::session::live {

using records::SectorSnapshot;

// The custom sectors of the session: boundaries as lap fractions, the sector being driven,
// the times of the running lap, the session's last and best time of every sector and the
// reference lap's. Every per-sector list has one entry per sector (boundaries + 1). Owned by
// the live session, engine thread.
class SectorTracker {
 public:
  SectorTracker() { set_sector_boundaries({}); }

  // Keeps the values strictly inside (0, 1) (NaN dropped), sorts them (stable, equal values
  // kept) and clears every per-sector time and the last crossing.
  void set_sector_boundaries(std::vector<double> boundaries);
  const std::vector<double>& boundaries() const { return boundaries_; }
  std::size_t sector_count() const { return boundaries_.size() + 1; }

  // A new lap: current sector 0 from 0 ms, the lap's times absent.
  void begin_lap();
  // Closes the current sector at `elapsed_ms` of lap time; a time that is not above 0 records
  // nothing (the next sector then starts where this one did).
  void cross_sector_boundary(double elapsed_ms, bool best_allowed);
  // The per-frame step: closes every boundary that `progress` (0..1) has reached. Whether a
  // boundary was closed (the current sector moved), so the session's snapshot changed.
  bool advance(double progress, double elapsed_ms, bool best_allowed);
  // The lap ended after `lap_ms`: closes the last sector when the car is in it, gives the
  // lap's times (absent for sectors not crossed) and starts a new lap.
  std::vector<std::optional<double>> finish_sector_lap(double lap_ms, bool best_allowed);
  // The game's lap timer went back to `time_ms`: the first sector whose completion lies
  // after it becomes current again and its times and the later ones are cleared.
  void rewind_sector_lap(double time_ms);
  // Installs one reference time per sector; a list of another length installs none.
  void set_reference_sector_times(std::vector<std::optional<double>> times);

  SectorSnapshot sector_snapshot() const;

  std::size_t current_sector() const { return current_; }
  double sector_start_ms() const { return sector_start_; }
  // The time of the most recently completed sector and the reference time of that sector.
  std::optional<double> last_crossing_ms() const;
  std::optional<double> last_crossing_reference_ms() const;
  std::optional<double> best_time_ms(std::size_t sector) const;
  std::optional<double> reference_time_ms(std::size_t sector) const;

 private:
  using Times = std::vector<std::optional<double>>;
  std::vector<double> boundaries_;
  std::size_t current_ = 0;
  double sector_start_ = 0;  // ms of lap time
  Times lap_times_;
  Times best_;
  Times last_;
  Times reference_;
  std::optional<std::pair<std::size_t, double>> last_crossing_;  // (sector, ms)
};

}  // namespace varnell_core::session::live
