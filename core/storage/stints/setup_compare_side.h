#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_fwd.h"
#include "storage/db/lap_list.h"
#include "storage/db/session_rows.h"
#include "storage/setups/setup_records.h"

// One compared session of the setup comparison, summarised from its stints, and its written
// form in the comparison answer (under "a" for the first session, "b" for the second).
namespace varnell_core::storage::stints {

// Times in ms.
struct SetupComparisonSide {
  db::StoredSession session;
  setups::SavedSetup setup;                         // the setup compared
  std::uint32_t totalLaps = 0;                      // all laps taken
  std::uint32_t eligibleLaps = 0;                   // laps that count
  std::uint32_t unknownPitLaps = 0;                 // laps whose pit-lane status is unknown
  std::map<std::string, std::uint32_t> exclusions;  // exclusion reason -> laps
  std::vector<db::LapRef> laps;
  std::optional<double> bestLapMs;
  std::optional<double> averageMs;
  std::optional<double> medianMs;
  std::optional<double> consistencyMs;
  bool truncated = false;     // as in SessionStints
  bool traceLimited = false;  // as in SessionStints
};

// Writes the side's object under `key` ("a" or "b") of the answer map: "session" and
// "setup" in their answer forms, the counts, "exclusions", "laps" (lap_list_value), the
// four times (null when unset or not finite) and the two flags; keys in byte order. `answer`
// becomes an object when it is null.
void setup_compare_side_value(json::Value& answer, std::string_view key,
                              const SetupComparisonSide& side);

}  // namespace varnell_core::storage::stints
