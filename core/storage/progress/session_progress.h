#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/json_fwd.h"
#include "storage/db/sqlite.h"
#include "storage/progress/progress_query.h"

// The lap-time progress: for each own session of one context (source "live", no driver,
// not excluded from statistics), in start order, its lap counts and the pace of its laps
// with official times. One read-only statement, grouped in a single pass; any thread, on
// the caller's own connection.
namespace varnell_core::storage::progress {

// Members keep their JSON keys. Times in ms.
struct SessionProgress {
  std::string sessionId;
  std::int64_t startedMs = 0;
  std::string title;
  std::uint32_t totalLaps = 0;
  // Valid, not estimated (a summary without `estimated` counts as estimated), without an
  // invalid reason, and timed finite and above 0.
  std::uint32_t eligibleLaps = 0;
  std::uint32_t estimatedLaps = 0;
  std::uint32_t invalidLaps = 0;        // stored as not valid
  std::optional<double> bestLapMs;      // from 1 eligible lap
  std::optional<double> averageMs;      // from 2
  std::optional<double> consistencyMs;  // population standard deviation, from 3
  std::optional<double> validPercent;   // (total - invalid) * 100 / total

  bool operator==(const SessionProgress&) const = default;
};

// Sessions by start, then id; sessions without stored laps are left out. An empty
// `carKey` or `trackKey` is refused with DbError::invalid_query before anything is read.
db::DbResult<std::vector<SessionProgress>> query_session_progress(db::Connection& db,
                                                                  const ProgressQuery& query);

// {"sessions":[...]}, every object's keys in byte order, unset figures null.
json::Value session_progress_value(const std::vector<SessionProgress>& sessions);

}  // namespace varnell_core::storage::progress
