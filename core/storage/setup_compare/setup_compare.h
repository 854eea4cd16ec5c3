#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "json/json_fwd.h"
#include "storage/db/sqlite.h"
#include "storage/setup_compare/setup_compare_query.h"
#include "storage/setups/setup_records.h"
#include "storage/stints/setup_compare_side.h"

// The setup A/B comparison: two own live sessions of one game, car, layout and session
// type, each driven with a declared setup that still fits it, set side by side by the
// statistics of their clean laps and by the differences of the two setups' parameters.
// Read-only: both sides are read in one deferred transaction on the caller's connection.
namespace varnell_core::storage::setup_compare {

// One parameter key of either setup whose value or unit differs. Members keep their JSON
// keys.
struct SetupParameterDifference {
  std::string key;                          // B's key when both have it, else the present one
  std::optional<setups::SetupParameter> a;  // none when A lacks the key
  std::optional<setups::SetupParameter> b;
  std::optional<double> delta;  // B's value minus A's, when both have it with the same unit
};

// B's figure minus A's, all four none unless both sides have at least 3 eligible laps.
struct SetupCompareDelta {
  std::optional<double> bestLapMs;
  std::optional<double> averageMs;
  std::optional<double> medianMs;
  std::optional<double> consistencyMs;
};

struct SetupCompareReport {
  stints::SetupComparisonSide a;
  stints::SetupComparisonSide b;
  SetupCompareDelta delta;
  std::vector<SetupParameterDifference> differences;
};

// Laps of one side that do not count carry one of these reasons (or a stints reason).
inline constexpr std::string_view kUnknownPitReason = "unknownPit";

// One side: the session (an own live session counted in statistics, with a game, a car and
// a non-blank track), its declared setup (which must still fit it), and its stints' laps
// counted and summarised. A lap whose pit-lane status is unknown counts as eligible only
// with `include_unknown_pit`. Statistics over the eligible times: best from 1 lap; mean,
// median (mean of the two middles for an even count) and population standard deviation
// from 3.
db::DbResult<stints::SetupComparisonSide> evaluate_setup_session(db::Connection& db,
                                                                 std::string_view session_id,
                                                                 bool include_unknown_pit);

// The parameters paired by key (trimmed, Unicode lower case), in byte order of that key:
// a key on one side only, a key with different units (delta none) or different values;
// equal value and unit give no entry. Units are never converted.
std::vector<SetupParameterDifference> diff_setup_parameters(
    std::span<const setups::SetupParameter> a, std::span<const setups::SetupParameter> b);

// "choose two distinct saved sessions" for equal ids, an id blank once trimmed or one of
// more than 1,024 bytes; then side A's and side B's errors; then "sessions must have the
// same game, car, layout and session type".
db::DbResult<SetupCompareReport> compare_setups(db::Connection& db, const SetupCompareQuery& query);

// {"a":...,"b":...,"delta":{...},"differences":[...]}, every object's keys in byte order,
// unset and non-finite numbers null.
json::Value setup_compare_report_value(const SetupCompareReport& report);

}  // namespace varnell_core::storage::setup_compare
