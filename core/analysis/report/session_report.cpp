/*
 * Builds the report in a fixed order, because later steps read what earlier ones stored. The laps
 * are filtered and the headline figures taken, then section timing supplies zones, losses and the
 * theoretical best, and the finding rules run last. With fewer than two timed laps it returns
 * early, leaving zones, findings and notes empty.
 */
#include "analysis/report/session_report.h"

#include "analysis/report/report_findings.h"
#include "analysis/report/report_laps.h"
#include "analysis/report/report_zones.h"

namespace varnell_core::analysis::report {

namespace {

ReportLap report_lap(const LapAnalysis& lap) {
  return {lap.lapId, lap.lap, lap.timeMs, lap.valid, {}};
}

}  // namespace

SessionReport build_session_report(std::span<const LapAnalysis> analyses) {
  SessionReport report;
  report.lapsAnalysed = static_cast<std::uint32_t>(analyses.size());
  LapRefs valid;
  for (const LapAnalysis& lap : analyses)
    if (is_valid_lap(lap)) valid.push_back(&lap);
  report.validLaps = static_cast<std::uint32_t>(valid.size());
  const LapRefs comparable = comparable_laps(valid);
  headline_figures(comparable, valid, report);
  report.missing = missing_data_kinds(analyses);
  report.laps.reserve(analyses.size());
  // One entry per input lap at the same index, which the loss assignment below depends on.
  for (const LapAnalysis& lap : analyses) report.laps.push_back(report_lap(lap));

  const LapRefs timed = timed_laps(comparable);
  report.notEnoughLaps = timed.size() < 2;
  if (report.notEnoughLaps) return report;

  SectionTiming timing = time_sections(timed);
  report.theoreticalBestMs = timing.theoreticalBestMs;
  // This has to run before the zones are moved into the report.
  for (const ReportZone& zone : timing.zones) {
    std::vector<Finding> found = zone_findings(zone);
    report.findings.insert(report.findings.end(), found.begin(), found.end());
  }
  report.zones = std::move(timing.zones);
  // Timed laps are pointers into `analyses`, so their positions name their report laps.
  for (std::size_t i = 0; i < timed.size(); ++i)
    report.laps[static_cast<std::size_t>(timed[i] - analyses.data())].lossMs = timing.lossMs[i];
  // These rules read the report, so its zones and losses must be in place. Appended after the zone
  // findings, they rank behind those of equal gain.
  std::vector<Finding> session = session_findings(report, analyses);
  report.findings.insert(report.findings.end(), session.begin(), session.end());
  rank_findings(report.findings);
  report.notes = session_notes(analyses);
  return report;
}

}  // namespace varnell_core::analysis::report
