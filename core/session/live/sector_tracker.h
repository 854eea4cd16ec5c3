#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace varnell_core::session::live {

// The custom sectors of the running lap: the boundaries (lap fractions) and one split per
// sector. This is the holder the sector timing will grow from; it does not yet follow the
// lap's progress, so no sector is current, none completes and none has a best or reference
// time. Engine thread.
class SectorTracker {
 public:
  void set_sector_boundaries(std::vector<double> boundaries);
  const std::vector<double>& boundaries() const { return boundaries_; }
  std::size_t sector_count() const { return boundaries_.size() + 1; }

  // A new lap: current sector 0 from 0 ms, one empty split per sector.
  void begin_lap();
  // A rewind of the running lap to `time_ms`: splits completed after it are forgotten.
  void rewind_sector_lap(double time_ms);
  // The lap ended after `elapsed_ms`: one time per sector, none where a sector has none.
  std::vector<std::optional<double>> finish_sector_lap(double elapsed_ms, bool valid);

  // The sector being driven (0-based) and its start in lap time; none while not followed.
  std::optional<std::size_t> current_sector() const { return std::nullopt; }
  std::optional<double> sector_start_ms() const { return std::nullopt; }
  // The time of the most recently completed sector and the reference time of that sector.
  std::optional<double> last_crossing_ms() const { return std::nullopt; }
  std::optional<double> last_crossing_reference_ms() const { return std::nullopt; }
  std::optional<double> best_time_ms(std::size_t /*sector*/) const { return std::nullopt; }

 private:
  std::vector<double> boundaries_;
  std::vector<std::optional<double>> splits_;
};

}  // namespace varnell_core::session::live
