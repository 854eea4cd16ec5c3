#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>

#include "util/nan.h"

// The figures over a session's finished laps that every frame's channels show: best, rolling
// average, consistency, fuel means and the typical lap time.
namespace varnell_core::session::live {

struct LapRecord;

struct FuelFigures {
  std::size_t count = 0;  // laps with fuel used above 0.001 that count for the statistics
  double all = util::kNaN, newest3 = util::kNaN, newest5 = util::kNaN, rolling = util::kNaN;
};

struct LapFigures {
  std::optional<double> session_best;
  std::optional<double> rolling_avg;
  std::optional<double> consistency;
  FuelFigures fuel;
  std::optional<double> typical;
};

LapFigures lap_figures(std::span<const LapRecord> laps, bool exclude_invalid,
                       std::uint64_t fuel_window);

// The last figures and what they were worked out from. The lap list only grows by a lap with a
// new id, or is emptied with a new session id, so these name every list the figures can see.
struct LapFiguresCache {
  std::string session_id;
  std::size_t lap_count = std::numeric_limits<std::size_t>::max();
  std::string newest_lap_id;
  bool exclude_invalid = false;
  std::uint64_t fuel_window = 0;
  LapFigures figures;
};

// The figures of `laps`, from the cache when it holds the same list and settings.
const LapFigures& cached_lap_figures(LapFiguresCache& cache, const std::string& session_id,
                                     std::span<const LapRecord> laps, bool exclude_invalid,
                                     std::uint64_t fuel_window);

}  // namespace varnell_core::session::live
