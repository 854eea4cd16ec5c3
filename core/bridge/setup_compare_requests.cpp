#include "bridge/setup_compare_requests.h"

#include <optional>

#include "bridge/params.h"
#include "bridge/request.h"
#include "bridge/request_database.h"
#include "storage/setup_compare/comparison_sessions.h"
#include "storage/setup_compare/setup_compare.h"
#include "storage/setup_compare/setup_compare_query.h"

namespace varnell_core::bridge {

namespace {

namespace compare = storage::setup_compare;

// A SetupCompareQuery (read strictly): the comparison report.
Result<json::Value> setup_compare_request(const Request& request) {
  return answer_query(request, compare::parse_setup_compare_query, compare::compare_setups,
                      compare::setup_compare_report_value);
}

// `game`, read here rather than as the request's game: "game is required" without it, the
// JSON reader's unknown-variant text for a value that is no game id. {"sessions",
// "truncated"}.
Result<json::Value> setup_comparison_sessions_request(const Request& request) {
  const json::Value* given = param(request.params, "game");
  if (!given) return fail("game is required");
  VARNELL_ASSIGN_OR_RETURN(auto game, model::game_id_from_json_value(*given));
  return answer_from_database(
      request.data_dir,
      [&](storage::db::Connection& db) {
        return compare::list_setup_comparison_sessions(db, game);
      },
      compare::setup_comparison_sessions_value);
}

constexpr Method kSetupCompareMethods[] = {
    {"setup_compare", setup_compare_request, kEngineer},
    {"setup_comparison_sessions", setup_comparison_sessions_request, kEngineer},
};

}  // namespace

std::span<const Method> setup_compare_methods() { return kSetupCompareMethods; }

}  // namespace varnell_core::bridge
