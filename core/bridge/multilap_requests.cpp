#include "bridge/multilap_requests.h"

#include <utility>

#include "bridge/params.h"
#include "bridge/request_database.h"
#include "storage/corners/corner_progress.h"
#include "storage/db/session_database.h"
#include "storage/multilap/multilap_compare.h"
#include "storage/progress/progress_query.h"

namespace varnell_core::bridge {

namespace multilap = storage::multilap;

Result<json::Value> multilap_laps_request(const Request& request) {
  VARNELL_ASSIGN_OR_RETURN(auto session_id, required_text_param(request.params, "sessionId"));
  VARNELL_ASSIGN_OR_RETURN(auto list, on_request_database(request.data_dir, [&](auto& database) {
                             return multilap::list_multilap_laps(database, session_id);
                           }));
  return multilap::multilap_list_value(list);
}

Result<json::Value> multilap_channels_request(const Request&) {
  return multilap::multilap_channels_value();
}

Result<json::Value> multilap_compare_request(const Request& request) {
  VARNELL_ASSIGN_OR_RETURN(auto query, multilap::parse_multilap_query(request.params));
  VARNELL_ASSIGN_OR_RETURN(auto report, on_request_database(request.data_dir, [&](auto& database) {
                             return multilap::compute_multilap_compare(database, query);
                           }));
  return multilap::multilap_report_value(report);
}

Result<json::Value> corner_progress_request(const Request& request) {
  VARNELL_ASSIGN_OR_RETURN(auto query, storage::progress::parse_progress_query(request.params));
  VARNELL_ASSIGN_OR_RETURN(auto progress,
                           on_request_database(request.data_dir, [&](auto& database) {
                             return storage::corners::compute_corner_progress(database, query);
                           }));
  return storage::corners::corner_progress_value(progress);
}

}  // namespace varnell_core::bridge
