#pragma once
// Comparison requests: stored laps set against each other. Each request reads its
// parameters before it opens its own connection (on_request_database), and drops the
// connection before it writes the answer; nothing is written to the database.
#include <filesystem>
#include <vector>

#include "analysis/compare.h"
#include "bridge/method_index.h"
#include "bridge/multilap_requests.h"
#include "bridge/setup_compare_requests.h"
#include "storage/laps/lap_pick.h"

namespace varnell_core::bridge {

// The two picks of a lap comparison.
struct ComparisonQuery {
  storage::laps::LapPick a;
  storage::laps::LapPick b;
};

// {"a", "b"} (no other key, none repeated, "a" missing reported first) or an array of
// exactly two picks; the kit's message otherwise.
Result<ComparisonQuery> read_comparison_query(const json::Value& params);

// Adds `zones`: one object per compared zone, in order.
void corner_sections_value(json::Value& answer, const std::vector<analysis::ZoneComparison>& zones);

// The comparison of lap A and lap B: `timeMs`, `lengthM`, `lengthDiffPct`, 501 `points`,
// `zones` and the two `contexts`, every object's keys in byte order.
Result<json::Value> compare_laps(const json::Value& params, const std::filesystem::path& data_dir);
Result<json::Value> compare_laps_request(const Request& request);

inline constexpr Method kComparisonMethods[] = {
    {"compare_laps", compare_laps_request},
    {"multilap_laps", multilap_laps_request},
    {"multilap_channels", multilap_channels_request},
    {"multilap_compare", multilap_compare_request},
    {"corner_progress", corner_progress_request},
    {"setup_compare", setup_compare_request},
    {"setup_comparison_sessions", setup_comparison_sessions_request},
};

}  // namespace varnell_core::bridge
