#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "analysis/report/report_laps.h"
#include "analysis/report/session_report.h"

// Section timing over the timed laps: braking zones matched across laps into the track's
// zones, each zone's section timed on every lap from its splits, the best section times
// summed into a theoretical best, and one record per zone whose section has a best.
namespace varnell_core::analysis::report {

// The time of a lap at a fraction 0..1 of its length, read linearly from its 101 splits
// (fraction clamped to 0..1; NaN for a fraction that is not finite).
double time_at_fraction(std::span<const double> splits, double fraction);

struct BestSection {
  std::size_t lap = 0;  // index among the times
  double timeMs = 0;
};
// The smallest time at least 0.85 x the median time, the earliest of equal ones; none
// without a median or without such a time.
std::optional<BestSection> best_section(std::span<const double> times);

struct SectionTiming {
  std::vector<ReportZone> zones;            // one per zone whose section has a best
  std::vector<double> lossMs;               // per timed lap, summed over sections with a best
  std::optional<double> theoreticalBestMs;  // every section had a best, at least one zone
};

// `timed` holds at least 2 laps, each with 101 splits and a length above 0.
SectionTiming time_sections(const LapRefs& timed);

}  // namespace varnell_core::analysis::report
