#include "bridge/multilap_requests.h"

#include <optional>
#include <utility>

#include "bridge/params.h"
#include "storage/corners/corner_progress.h"
#include "storage/db/session_database.h"
#include "storage/multilap/multilap_compare.h"
#include "storage/progress/progress_query.h"

namespace varnell_core::bridge {

namespace multilap = storage::multilap;

Result<json::Value> multilap_laps_request(const Request& request) {
  auto session_id = required_text_param(request.params, "sessionId");
  if (!session_id) return fail(std::move(session_id).error());
  auto database = storage::db::open_database_in(request.data_dir);
  if (!database) return fail(std::move(database).error());
  auto list = multilap::list_multilap_laps(*database, *session_id);
  if (!list) return fail(std::move(list).error());
  return multilap::multilap_list_value(*list);
}

Result<json::Value> multilap_channels_request(const Request&) {
  return multilap::multilap_channels_value();
}

Result<json::Value> multilap_compare_request(const Request& request) {
  auto query = multilap::parse_multilap_query(request.params);
  if (!query) return fail(std::move(query).error());
  std::optional<Result<multilap::MultiLapReport>> report;
  {
    auto database = storage::db::open_database_in(request.data_dir);
    if (!database) return fail(std::move(database).error());
    report.emplace(multilap::compute_multilap_compare(*database, *query));
  }
  if (!*report) return fail(std::move(*report).error());
  return multilap::multilap_report_value(**report);
}

Result<json::Value> corner_progress_request(const Request& request) {
  auto query = storage::progress::parse_progress_query(request.params);
  if (!query) return fail(std::move(query).error());
  auto database = storage::db::open_database_in(request.data_dir);
  if (!database) return fail(std::move(database).error());
  auto progress = storage::corners::compute_corner_progress(*database, *query);
  if (!progress) return fail(storage::db::sql_error_text(std::move(progress).error()));
  return storage::corners::corner_progress_value(*progress);
}

}  // namespace varnell_core::bridge
