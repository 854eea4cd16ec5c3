#include "bridge/session_report_request.h"

#include <utility>

#include "analysis/report/report_json.h"
#include "analysis/report/session_report.h"
#include "bridge/params.h"
#include "bridge/request_database.h"
#include "storage/db/session_database.h"
#include "storage/laps/stored_lap_reads.h"

namespace varnell_core::bridge {

Result<json::Value> session_report_request(const Request& request) {
  VARNELL_ASSIGN_OR_RETURN(
      auto analyses, on_request_database(request.data_dir, [&](auto& database) {
        return storage::laps::load_lap_analyses(database, text_param(request.params, "sessionId"));
      }));
  return analysis::report::session_report_value(analysis::report::build_session_report(analyses));
}

}  // namespace varnell_core::bridge
