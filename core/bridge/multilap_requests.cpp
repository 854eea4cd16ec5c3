/*
 * Answers the requests of the lap comparison with JSON built by storage code. Three handlers are a
 * single answer_query call, given a reader for the parameters, the storage function that works on
 * what was read, and the function that turns its result into JSON. The channel list needs neither
 * parameters nor a connection. The table at the end ties each handler to its request name and
 * marks.
 */
#include "bridge/multilap_requests.h"

#include "bridge/params.h"
#include "bridge/request.h"
#include "bridge/request_database.h"
#include "storage/corners/corner_progress.h"
#include "storage/db/session_database.h"
#include "storage/multilap/multilap_compare.h"
#include "storage/progress/progress_query.h"

namespace varnell_core::bridge {

namespace {

namespace multilap = storage::multilap;

// `sessionId` by required_text_param ("missing sessionId"): {laps, truncated}.
Result<json::Value> multilap_laps_request(const Request& request) {
  // The lambda binds the key, as answer_query hands its reader nothing but params.
  return answer_query(
      request, [](const json::Value& params) { return required_text_param(params, "sessionId"); },
      multilap::list_multilap_laps, multilap::multilap_list_value);
}

// The 72 trace channel ids; no database.
Result<json::Value> multilap_channels_request(const Request&) {
  return multilap::multilap_channels_value();
}

// A MultiLapQuery (strict record): the multi-lap report.
Result<json::Value> multilap_compare_request(const Request& request) {
  return answer_query(request, multilap::parse_multilap_query, multilap::compute_multilap_compare,
                      multilap::multilap_report_value);
}

// A ProgressQuery (parse_progress_query): the corner progress object.
Result<json::Value> corner_progress_request(const Request& request) {
  return answer_query(request, storage::progress::parse_progress_query,
                      storage::corners::compute_corner_progress,
                      storage::corners::corner_progress_value);
}

constexpr Method kMultilapMethods[] = {
    {"multilap_laps", multilap_laps_request, kEngineer},
    {"multilap_channels", multilap_channels_request, kEngineer},
    {"multilap_compare", multilap_compare_request, kEngineer},
    {"corner_progress", corner_progress_request, kEngineer},
};

}  // namespace

// The span points into a constexpr array at namespace scope, so it stays valid for the whole run.
std::span<const Method> multilap_methods() { return kMultilapMethods; }

}  // namespace varnell_core::bridge
