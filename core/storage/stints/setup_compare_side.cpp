/*
 * Collects one compared session's figures in a local JSON object and moves it into the answer as
 * the last step, so a side appears there with all its members or not at all.
 */
#include "storage/stints/setup_compare_side.h"

#include "json/optional.h"

namespace varnell_core::storage::stints {

void setup_compare_side_value(json::Value& answer, std::string_view key,
                              const SetupComparisonSide& side) {
  json::Value exclusions = json::Value::object();
  // The map hands out each reason once, so no count overwrites another; a reason without an entry
  // gets no key, not a zero.
  for (const auto& [reason, count] : side.exclusions) exclusions[reason] = count;
  json::Value v = json::Value::object();
  v["session"] = db::session_metadata_value(side.session);
  v["setup"] = setups::saved_setup_value(side.setup);
  v["totalLaps"] = side.totalLaps;
  v["eligibleLaps"] = side.eligibleLaps;
  v["unknownPitLaps"] = side.unknownPitLaps;
  v["exclusions"] = std::move(exclusions);
  db::lap_list_value(v, side.laps);
  v["bestLapMs"] = json::optional_number(side.bestLapMs);
  v["averageMs"] = json::optional_number(side.averageMs);
  v["medianMs"] = json::optional_number(side.medianMs);
  v["consistencyMs"] = json::optional_number(side.consistencyMs);
  v["truncated"] = side.truncated;
  v["traceLimited"] = side.traceLimited;
  answer[std::string(key)] = std::move(v);
}

}  // namespace varnell_core::storage::stints
