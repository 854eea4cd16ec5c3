#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "json/json_fwd.h"

// The parameters of a multi-lap comparison. Members keep their JSON keys.
namespace varnell_core::storage::multilap {

// One pick: the primary key of a stored lap, used untrimmed.
struct LapSelection {
  std::string sessionId;
  std::string lapId;

  bool operator==(const LapSelection&) const = default;
};

// "distance": fractions of each lap's measured length; "time": recorded milliseconds.
enum class Alignment { Distance, Time };

struct MultiLapQuery {
  std::vector<LapSelection> laps;
  std::vector<std::string> channels;
  Alignment alignment = Alignment::Distance;

  bool operator==(const MultiLapQuery&) const = default;
};

// "distance" or "time".
std::string_view alignment_text(Alignment alignment);

// Strict readers: an object with exactly the record's keys (an unknown or repeated key, a
// missing one or a wrong type refused) or an array of the values in field order. An
// alignment other than the two texts is the kit's unknown-variant message. The error is
// the kit's message, without position. Counts and ids are checked by the comparison.
LapSelection read_lap_selection(const json::Node& node);
MultiLapQuery read_multilap_query(const json::Node& node);
Result<MultiLapQuery> parse_multilap_query(const json::Value& params);

}  // namespace varnell_core::storage::multilap
