#include "bridge/session_report_request.h"

#include "analysis/report/report_json.h"
#include "analysis/report/session_report.h"
#include "bridge/request.h"
#include "bridge/request_database.h"
#include "storage/db/session_database.h"
#include "storage/laps/stored_lap_reads.h"

namespace varnell_core::bridge {

namespace {

// Opens the database, then reads `sessionId` (a text parameter: missing or not a string is
// the empty id). An unknown session has no analyses and answers the report of no laps; a
// failing load answers the database's error text.
Result<json::Value> session_report_request(const Request& request) {
  return answer_for_session(request, storage::laps::load_lap_analyses, [](const auto& analyses) {
    return analysis::report::session_report_value(analysis::report::build_session_report(analyses));
  });
}

constexpr Method kSessionReportMethods[] = {
    {"session_report", session_report_request, kEngineer},
};

}  // namespace

std::span<const Method> session_report_methods() { return kSessionReportMethods; }

}  // namespace varnell_core::bridge
