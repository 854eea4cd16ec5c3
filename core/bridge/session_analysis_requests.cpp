#include "bridge/session_analysis_requests.h"

#include "bridge/params.h"
#include "bridge/request_database.h"
#include "storage/db/session_database.h"
#include "storage/progress/progress_query.h"
#include "storage/progress/session_progress.h"
#include "storage/stints/session_stints.h"

namespace varnell_core::bridge {

Result<json::Value> session_stints_request(const Request& request) {
  VARNELL_ASSIGN_OR_RETURN(auto stints, on_request_database(request.data_dir, [&](auto& database) {
                             return storage::stints::compute_session_stints(
                                 database, text_param_view(request.params, "sessionId"));
                           }));
  return storage::stints::session_stints_value(stints);
}

Result<json::Value> session_progress_request(const Request& request) {
  VARNELL_ASSIGN_OR_RETURN(auto query, storage::progress::parse_progress_query(request.params));
  VARNELL_ASSIGN_OR_RETURN(auto sessions,
                           on_request_database(request.data_dir, [&](auto& database) {
                             return storage::progress::query_session_progress(database, query);
                           }));
  return storage::progress::session_progress_value(sessions);
}

}  // namespace varnell_core::bridge
