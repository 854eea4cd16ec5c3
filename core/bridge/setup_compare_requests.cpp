#include "bridge/setup_compare_requests.h"

#include <optional>
#include <utility>

#include "bridge/params.h"
#include "bridge/request_database.h"
#include "storage/setup_compare/comparison_sessions.h"
#include "storage/setup_compare/setup_compare.h"
#include "storage/setup_compare/setup_compare_query.h"

namespace varnell_core::bridge {

namespace compare = storage::setup_compare;

Result<json::Value> setup_compare_request(const Request& request) {
  VARNELL_ASSIGN_OR_RETURN(auto query, compare::parse_setup_compare_query(request.params));
  VARNELL_ASSIGN_OR_RETURN(auto report,
                           on_request_database(request.data_dir, [&](storage::db::Connection& db) {
                             return compare::compare_setups(db, query);
                           }));
  return compare::setup_compare_report_value(report);
}

Result<json::Value> setup_comparison_sessions_request(const Request& request) {
  const json::Value* given = param(request.params, "game");
  if (!given) return fail("game is required");
  VARNELL_ASSIGN_OR_RETURN(auto game, model::game_id_from_json_value(*given));
  VARNELL_ASSIGN_OR_RETURN(auto candidates,
                           on_request_database(request.data_dir, [&](storage::db::Connection& db) {
                             return compare::list_setup_comparison_sessions(db, game);
                           }));
  return compare::setup_comparison_sessions_value(candidates);
}

}  // namespace varnell_core::bridge
