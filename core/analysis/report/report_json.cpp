/*
 * Copies a finished session report into a tree of JSON values without computing any figure of its
 * own. The report object nests one object per lap and per zone, and the lists keep the order they
 * have in the report. Figures a report lacks keep their key, so a reader can tell an unknown
 * figure from a zero.
 */
#include "analysis/report/report_json.h"

#include <optional>
#include <utility>

#include "analysis/compare_json.h"
#include "analysis/report/report_finding_list.h"
#include "json/json.h"
#include "json/optional.h"

namespace varnell_core::analysis::report {

json::Value report_lap_value(const ReportLap& lap) {
  json::Value out = json::Value::object();
  out["lapId"] = lap.lapId;
  out["lap"] = lap.lap;
  out["timeMs"] = json::number(lap.timeMs);
  out["valid"] = lap.valid;
  out["lossMs"] = json::optional_number(lap.lossMs);
  return out;
}

json::Value report_zone_value(const ReportZone& zone) {
  json::Value out = json::Value::object();
  out["bestLapId"] = zone.bestLapId;
  out["bestStartFraction"] = json::optional_number(zone.bestStartFraction);
  out["zone"] = zone.zone;
  out["startM"] = json::number(zone.startM);
  out["laps"] = zone.laps;
  out["bestLap"] = zone.bestLap;
  out["bestSectionMs"] = json::number(zone.bestSectionMs);
  out["typicalLossMs"] = json::number(zone.typicalLossMs);
  zone_side_value(out, "typical", zone.typical);
  zone_side_value(out, "best", zone.best);
  out["brakePointSpreadM"] = json::number(zone.brakePointSpreadM);
  // Null says that no lap reported on lock-ups in this zone, while 0 says that they were reported
  // on and none happened.
  out["lockupLaps"] = zone.lockupLaps ? json::Value(*zone.lockupLaps) : json::Value(nullptr);
  return out;
}

json::Value session_report_value(const SessionReport& report) {
  json::Value out = json::Value::object();
  out["lapsAnalysed"] = report.lapsAnalysed;
  out["validLaps"] = report.validLaps;
  // The best lap is written in the same shape as the list entries, but headline_figures leaves its
  // loss empty, so lossMs is null here even when the same lap has a loss in the list below.
  out["bestLap"] = report.bestLap ? report_lap_value(*report.bestLap) : json::Value(nullptr);
  out["averageMs"] = json::optional_number(report.averageMs);
  out["consistencyMs"] = json::optional_number(report.consistencyMs);
  out["theoreticalBestMs"] = json::optional_number(report.theoreticalBestMs);
  json::Value laps = json::Value::array();
  for (const ReportLap& lap : report.laps) laps.push_back(report_lap_value(lap));
  out["laps"] = std::move(laps);
  // Zones that were never built, as when too few laps could be timed, give an empty array rather
  // than null.
  json::Value zones = json::Value::array();
  for (const ReportZone& zone : report.zones) zones.push_back(report_zone_value(zone));
  out["zones"] = std::move(zones);
  report_finding_list(out, "findings", report.findings);
  report_finding_list(out, "notes", report.notes);
  out["missing"] = report.missing;
  out["notEnoughLaps"] = report.notEnoughLaps;
  return out;
}

}  // namespace varnell_core::analysis::report
