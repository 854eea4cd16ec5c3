#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/lap_analysis.h"
#include "json/json_fwd.h"
#include "storage/corners/corner_sections.h"
#include "storage/db/sqlite.h"
#include "storage/progress/progress_query.h"

// Corner-by-corner progress of one context on the caller's own connection: the driver's
// newest 50 own sessions, one complete official lap each (the fastest that passes), cut
// into the sections of the newest lap that has any. Reads only, statement by statement
// (no transaction).
namespace varnell_core::storage::corners {

inline constexpr std::int64_t kMaxSessions = 50;
inline constexpr std::int64_t kLapsPerSession = 200;
inline constexpr std::int64_t kMaxAnalysisBytes = 524'288;

// The lap measured for a session. Members keep their JSON keys.
struct ProgressLap {
  std::string sessionId;
  std::string lapId;
  std::int64_t lap = 0;
  double timeMs = 0;  // the stored lap time
  std::int64_t startedMs = 0;
  double lengthM = 0;              // from the analysis
  analysis::LapAnalysis analysis;  // not written
};

struct SessionCornerHistory {
  std::string sessionId;
  std::int64_t startedMs = 0;
  std::string title;
  std::optional<ProgressLap> source;
  std::optional<bool> distanceCompatible;  // none without a lap or a reference
  std::vector<CornerMeasurement> corners;  // one per corner of the answer
};

struct CornerProgress {
  std::optional<ProgressLap> reference;
  std::vector<CornerSection> corners;
  std::vector<SessionCornerHistory> sessions;  // oldest first
  bool truncated = false;                      // more than 50 sessions matched
  bool cornersTruncated = false;               // the reference has more than 50 sections
};

// A blank car or track key, or `fromMs` after `toMs`, is DbError::invalid_query before any
// statement runs. Analyses that do not read or are incomplete are passed over.
db::DbResult<CornerProgress> compute_corner_progress(db::Connection& db,
                                                     const progress::ProgressQuery& query);

// The answer as a value tree (keys in byte order), absent figures null.
json::Value corner_progress_value(const CornerProgress& progress);

}  // namespace varnell_core::storage::corners
