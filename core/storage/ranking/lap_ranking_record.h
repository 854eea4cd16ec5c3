#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "json/json_fwd.h"
#include "storage/db/sqlite.h"

// The payload of the lap-ranking outbox: one queued lap as the online ranking receives it,
// stored as compact JSON text in `lap_rank_outbox.payload`. SQL reads its `timeMs` with
// json_extract, so the key and its numeric form are part of the stored format.
namespace varnell_core::storage::ranking {

// Members keep their JSON keys. The bounds are those lap storage guarantees when it builds
// a record; the reader does not check them.
struct LapRankingRecord {
  std::string sourceSessionId;
  std::string lapId;
  std::int64_t completedMs = 0;  // Unix ms, at least 1
  double timeMs = 0;             // lap time, finite and above 0
  std::string gameId;
  std::string trackKey;
  std::string trackName;  // trimmed, never empty nor "Unknown Track"
  std::string carKey;
  std::string carName;  // trimmed, never empty nor "Unknown Car"
  std::optional<std::string> vehicleClassKey;
  std::optional<std::string> vehicleClassName;
  std::string sessionType;  // "practice", "qualifying", "race" or "timeTrial"
  std::int64_t consentGeneration = 0;

  bool operator==(const LapRankingRecord&) const = default;
};

// Compact text, the 13 keys in declaration order; absent class fields as null; `timeMs` in
// its shortest form with ".0" kept for a whole number. Pure; any thread.
std::string serialize_lap_ranking_record(const LapRankingRecord& record);

// Reads the object form (unknown keys skipped, a repeated key refused, the first missing
// field in declaration order refused) or the positional form from the whole text. `timeMs`
// refuses null. The error carries its line and column.
Result<LapRankingRecord, json::Error> parse_lap_ranking_record(std::string_view text);
LapRankingRecord read_lap_ranking_record(const json::Node& node);

// The row mapping of the outbox payload read: column 0 parsed as a record; a payload that
// does not read is the conversion error of column 0.
db::DbResult<LapRankingRecord> next_ranking_outbox_row(const db::Statement& row);

}  // namespace varnell_core::storage::ranking
