#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/lap_analysis.h"
#include "analysis/report/session_report.h"

// Which laps of a session count, and the headline figures over them. Laps are passed as
// pointers into the caller's analyses, which must outlive them.
namespace varnell_core::analysis::report {

using LapRefs = std::vector<const LapAnalysis*>;

// Recorded valid, with a time above 0.
bool is_valid_lap(const LapAnalysis& lap);

// The valid laps not in the pit whose length (when 3 or more laps know theirs) lies within
// 3 % of the median length, and whose time is within 7 % of the fastest of those.
LapRefs comparable_laps(const LapRefs& valid);

// The laps with 101 splits and a known length, the ones section timing can use.
LapRefs timed_laps(const LapRefs& comparable);

// averageMs, consistencyMs and bestLap (the fastest comparable lap, else the fastest valid
// one, the earliest of equal times in total order).
void headline_figures(const LapRefs& comparable, const LapRefs& valid, SessionReport& report);

// The data kinds that no lap's trace carried, in a fixed order; none without laps.
std::vector<std::string> missing_data_kinds(std::span<const LapAnalysis> laps);

}  // namespace varnell_core::analysis::report
