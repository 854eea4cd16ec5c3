#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "json/json_fwd.h"
#include "model/setup_item.h"

// The record of one completed lap and its one JSON form, wherever a lap travels (session
// events, the writer's journal, `stored_laps.data`, saved references, shared sessions, lap
// lists in answers). Pure functions; any thread.
namespace varnell_core::session::records {

// Members keep their JSON keys. Times in ms, speeds in m/s, shares in percent (0-100).
struct LapSummary {
  std::string lapId;  // UUID v4 text; empty when the stored record had none
  std::int32_t number = 0;
  double timeMs = 0;
  bool estimated = false;  // the program's own time: the game gave no official one
  bool valid = false;
  std::optional<std::string> invalidReason;
  std::optional<double> fuelUsed;  // in the session's fuel unit
  double avgSpeed = 0;
  double maxSpeed = 0;
  double fullThrottlePct = 0;
  double brakingPct = 0;
  double coastingPct = 0;
  std::uint32_t offTrackEvents = 0;
  std::vector<std::optional<double>> sectorTimes;  // one per custom sector; none: no time
  bool hasSamples = false;
  bool hasTrace = false;
  std::optional<std::vector<model::SetupItem>> setup;  // the car setup in force, for games that say
  std::uint32_t rewinds = 0;
  bool drift = false;

  bool operator==(const LapSummary&) const = default;
};

// Compact text, keys in declaration order. `invalidReason` and `fuelUsed` are always
// written (null when absent), `setup` only when present. A non-finite float is null, a
// whole-number float keeps ".0".
std::string serialize_lap_summary(const LapSummary& summary);
// Appends the same object to a writer (records that hold a lap summary).
void write_lap_summary(json::Writer& out, const LapSummary& summary);

// The same fields as a value tree (its keys print in byte order: `avgSpeed` first, `valid`
// last), for answers built as trees.
json::Value lap_summary_value(const LapSummary& summary);

// Reads the object form (or the positional array form) from the whole text: only white
// space may follow. Unknown keys are skipped, a repeated key fails, a missing required field
// fails with the first one in the checking order. `null` in `timeMs`, the speed and share
// fields and a setup item's `value` reads as NaN (what the writer makes of a non-finite
// figure), so one such lap does not make its session's lap list unreadable.
Result<LapSummary, json::Error> deserialize_lap_summary(std::string_view text);
// The same reader on an already parsed value (errors without position).
Result<LapSummary, json::Error> deserialize_lap_summary_value(const json::Value& value);
// The reader of one record inside a larger document; throws json::ReadError.
LapSummary read_lap_summary(const json::Node& node);

}  // namespace varnell_core::session::records
