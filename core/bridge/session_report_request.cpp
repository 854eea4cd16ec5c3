#include "bridge/session_report_request.h"

#include <utility>

#include "analysis/report/report_json.h"
#include "analysis/report/session_report.h"
#include "bridge/params.h"
#include "storage/db/session_database.h"
#include "storage/laps/stored_lap_reads.h"

namespace varnell_core::bridge {

Result<json::Value> session_report_request(const Request& request) {
  auto database = storage::db::open_database_in(request.data_dir);
  if (!database) return fail(std::move(database).error());
  auto analyses =
      storage::laps::load_lap_analyses(*database, text_param(request.params, "sessionId"));
  if (!analyses) return fail(storage::db::sql_error_text(std::move(analyses).error()));
  return analysis::report::session_report_value(analysis::report::build_session_report(*analyses));
}

}  // namespace varnell_core::bridge
