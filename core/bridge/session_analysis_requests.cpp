#include "bridge/session_analysis_requests.h"

#include "bridge/request.h"
#include "bridge/request_database.h"
#include "storage/db/session_database.h"
#include "storage/progress/progress_query.h"
#include "storage/progress/session_progress.h"
#include "storage/stints/session_stints.h"

namespace varnell_core::bridge {

namespace {

// Opens the database, then reads `sessionId` (text_param: missing or no text is "", which
// matches no session: "Query returned no rows"). Answers the stints value.
Result<json::Value> session_stints_request(const Request& request) {
  return answer_for_session(request, storage::stints::compute_session_stints,
                            storage::stints::session_stints_value);
}

// Reads the whole params as a ProgressQuery before the database is opened (the JSON
// reader's message on failure), then opens and queries. Answers {"sessions":[...]}.
Result<json::Value> session_progress_request(const Request& request) {
  return answer_query(request, storage::progress::parse_progress_query,
                      storage::progress::query_session_progress,
                      storage::progress::session_progress_value);
}

constexpr Method kSessionAnalysisMethods[] = {
    {"session_stints", session_stints_request, kEngineer},
    {"session_progress", session_progress_request, kEngineer},
};

}  // namespace

std::span<const Method> session_analysis_methods() { return kSessionAnalysisMethods; }

}  // namespace varnell_core::bridge
