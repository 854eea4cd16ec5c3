#pragma once
// Comparison requests: stored laps set against each other. Each request reads its
// parameters before it opens its own connection (on_request_database), and drops the
// connection before it writes the answer; nothing is written to the database.
#include <span>

#include "base/result.h"
#include "json/json_fwd.h"
#include "storage/laps/lap_pick.h"

namespace varnell_core::bridge {

struct Method;

// The two picks of a lap comparison.
struct ComparisonQuery {
  storage::laps::LapPick a;
  storage::laps::LapPick b;
};

// {"a", "b"} (no other key, none repeated, "a" missing reported first) or an array of
// exactly two picks; the kit's message otherwise. Declared for the parameter fuzz target.
Result<ComparisonQuery> read_comparison_query(const json::Value& params);

// The family's table of names and handlers, joined by the method index.
std::span<const Method> comparison_methods();

}  // namespace varnell_core::bridge
