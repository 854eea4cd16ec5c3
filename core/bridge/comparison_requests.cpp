/*
 * Answers the request that compares two saved laps. The method table leads to the handler, which
 * reads two lap picks from the parameters, has the saved laps compared through the request's
 * database and turns the result into JSON. The picks are read first, so unreadable parameters end
 * the request before the database is asked for. No state is kept between requests.
 */
#include "bridge/comparison_requests.h"

#include <array>
#include <string_view>

#include "analysis/compare.h"
#include "analysis/compare_json.h"
#include "bridge/params.h"
#include "bridge/request.h"
#include "bridge/request_database.h"
#include "storage/db/session_database.h"
#include "storage/laps/lap_pick.h"
#include "storage/laps/saved_laps.h"

namespace varnell_core::bridge {

namespace {

namespace laps = storage::laps;

// Takes either an array of two picks, read by position, or an object where "a" and "b" are both
// required and another key is refused. Both forms give the same query.
ComparisonQuery read_query(const json::Node& node) {
  static constexpr std::string_view kKeys[] = {"a", "b"};
  static constexpr std::string_view kExpected = "struct ComparisonQuery";
  if (node.is_array()) {
    const auto& items = json::as_tuple(node, 2, "struct ComparisonQuery with 2 elements");
    return {laps::read_lap_pick(items[0]), laps::read_lap_pick(items[1])};
  }
  const json::Fields fields(node, kKeys, kExpected, json::UnknownKeys::Refuse);
  const json::Node& a = fields.required("a");
  const json::Node& b = fields.required("b");
  return {laps::read_lap_pick(a), laps::read_lap_pick(b)};
}

json::Value pair_value(const std::array<double, 2>& pair) {
  return json::Value::array({json::number(pair[0]), json::number(pair[1])});
}

json::Value comparison_answer(const laps::SavedLapComparison& saved) {
  const analysis::LapComparison& comparison = saved.comparison;
  json::Value out = json::Value::object();
  out["timeMs"] = pair_value(comparison.timeMs);
  out["lengthM"] = pair_value(comparison.lengthM);
  out["lengthDiffPct"] = json::number(comparison.lengthDiffPct);
  out["points"] = array_of(analysis::comparison_point_value)(comparison.points);
  out["zones"] = array_of(analysis::zone_comparison_value)(comparison.zones);
  // Lap A's context comes first, then lap B's: position alone tells them apart.
  out["contexts"] = json::Value::array(
      {laps::picked_lap_context_value(saved.a), laps::picked_lap_context_value(saved.b)});
  return out;
}

}  // namespace

Result<ComparisonQuery> read_comparison_query(const json::Value& params) {
  return record_param(params, read_query);
}

namespace {

// The comparison of lap A and lap B: `timeMs`, `lengthM`, `lengthDiffPct`, 501 `points`,
// `zones` and the two `contexts`, every object's keys in byte order.
Result<json::Value> compare_laps_request(const Request& request) {
  VARNELL_ASSIGN_OR_RETURN(auto query, read_comparison_query(request.params));
  // The lambda captures `query` by reference, so it must not outlive this call.
  return answer_from_database(
      request.data_dir,
      [&](auto& database) { return laps::compare_saved_laps(database, query.a, query.b); },
      comparison_answer);
}

constexpr Method kComparisonMethods[] = {
    {"compare_laps", compare_laps_request, kEngineer},
};

}  // namespace

// The span views a constant with static storage, so it stays valid after the return.
std::span<const Method> comparison_methods() { return kComparisonMethods; }

}  // namespace varnell_core::bridge
