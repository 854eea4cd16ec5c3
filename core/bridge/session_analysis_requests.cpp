#include "bridge/session_analysis_requests.h"

#include "bridge/params.h"
#include "bridge/request_database.h"
#include "storage/db/session_database.h"
#include "storage/progress/progress_query.h"
#include "storage/progress/session_progress.h"
#include "storage/stints/session_stints.h"

namespace varnell_core::bridge {

Result<json::Value> session_stints_request(const Request& request) {
  return answer_from_database(
      request.data_dir,
      [&](auto& database) {
        return storage::stints::compute_session_stints(
            database, text_param_view(request.params, "sessionId"));
      },
      storage::stints::session_stints_value);
}

Result<json::Value> session_progress_request(const Request& request) {
  return answer_query(request, storage::progress::parse_progress_query,
                      storage::progress::query_session_progress,
                      storage::progress::session_progress_value);
}

}  // namespace varnell_core::bridge
