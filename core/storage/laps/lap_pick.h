#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "json/json_fwd.h"

// A stored lap as the web interface names it for a comparison: the session id with the lap
// id, or with the lap number and time when no lap id is known.
namespace varnell_core::storage::laps {

struct LapPick {
  std::string sessionId;             // `sessionId`, required
  std::optional<std::string> lapId;  // `lapId`, null or missing: none
  std::int32_t lap = 0;              // `lap`, missing: 0
  std::optional<double> timeMs;      // `timeMs`, null or missing: none
};

// Strict, unlike most readers: a key other than the four, a repeated key or a wrong type
// fails (the kit's ReadError inside a reader, the kit's text from the value form).
LapPick read_lap_pick(const json::Node& node);
Result<LapPick> read_lap_pick(const json::Value& value);

// The pick is usable: a session id that is not blank and at most 1024 bytes; a lap id, when
// given, not blank and at most 512 bytes; without a lap id a time and a lap number above 0;
// a given time finite and above 0.
bool lap_pick_is_usable(const LapPick& pick);

}  // namespace varnell_core::storage::laps
