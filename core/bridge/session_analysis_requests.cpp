#include "bridge/session_analysis_requests.h"

#include "bridge/params.h"
#include "storage/db/session_database.h"
#include "storage/progress/progress_query.h"
#include "storage/progress/session_progress.h"
#include "storage/stints/session_stints.h"

namespace varnell_core::bridge {

Result<json::Value> session_stints_request(const Request& request) {
  auto database = storage::db::open_database_in(request.data_dir);
  if (!database) return fail(std::move(database).error());
  auto stints = storage::stints::compute_session_stints(
      *database, text_param_view(request.params, "sessionId"));
  if (!stints) return fail(storage::db::sql_error_text(std::move(stints).error()));
  return storage::stints::session_stints_value(*stints);
}

Result<json::Value> session_progress_request(const Request& request) {
  auto query = storage::progress::parse_progress_query(request.params);
  if (!query) return fail(std::move(query).error());
  auto database = storage::db::open_database_in(request.data_dir);
  if (!database) return fail(std::move(database).error());
  auto sessions = storage::progress::query_session_progress(*database, *query);
  if (!sessions) return fail(storage::db::sql_error_text(std::move(sessions).error()));
  return storage::progress::session_progress_value(*sessions);
}

}  // namespace varnell_core::bridge
