#pragma once

#include "analysis/report/session_report.h"
#include "json/json_fwd.h"

// The session report as the `session_report` answer: a value tree whose objects print their
// keys in byte order; absent values and numbers that are not finite are null.
namespace varnell_core::analysis::report {

// {lapId, lap, timeMs, valid, lossMs}.
json::Value report_lap_value(const ReportLap& lap);
// The zone with its `typical` and `best` figures.
json::Value report_zone_value(const ReportZone& zone);
// Every field of the report under its own name.
json::Value session_report_value(const SessionReport& report);

}  // namespace varnell_core::analysis::report
