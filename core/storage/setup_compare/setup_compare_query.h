#pragma once

#include <string>

#include "base/result.h"
#include "json/json_fwd.h"

// The parameters of `setup_compare`. Pure; any thread.
namespace varnell_core::storage::setup_compare {

// Members keep their JSON keys.
struct SetupCompareQuery {
  std::string sessionA;
  std::string sessionB;
  bool includeUnknownPit = false;  // laps of unknown pit-lane status count as eligible

  bool operator==(const SetupCompareQuery&) const = default;
};

// `sessionA` and `sessionB` required, `includeUnknownPit` false when absent, no other member
// (or an array of the values in that order, the last one optional); the JSON reader's
// message otherwise.
SetupCompareQuery read_setup_compare_query(const json::Node& node);
Result<SetupCompareQuery> parse_setup_compare_query(const json::Value& params);

}  // namespace varnell_core::storage::setup_compare
