#pragma once

#include <span>
#include <vector>

#include "analysis/lap_analysis.h"
#include "analysis/report/finding.h"
#include "analysis/report/session_report.h"

// The coaching rules of the session report: what a zone's figures say about the driving
// there, what the session's laps say as a whole, and the tyre and fuel notes.
namespace varnell_core::analysis::report {

// The zone's findings in rule order: at most one per braking step, worth the zone's typical
// loss, when that is at least 80 ms and the best lap braked here; then the spread of the
// brake points and the lock-ups, without a gain.
std::vector<Finding> zone_findings(const ReportZone& zone);

// theoreticalBest, consistency, trackLimits, coasting, limiter, wheelspin, in that order,
// from the report's figures so far and the input laps.
std::vector<Finding> session_findings(const SessionReport& report,
                                      std::span<const LapAnalysis> laps);

// tyreFrontRear, tyreLeftRight, tyreTemps, tyreWear and fuelPerLap, in that order.
std::vector<Finding> session_notes(std::span<const LapAnalysis> laps);

// Findings by gain, largest first (none counting 0, total order), equal gains in the order
// made, at most kMaxFindings kept.
void rank_findings(std::vector<Finding>& findings);

}  // namespace varnell_core::analysis::report
