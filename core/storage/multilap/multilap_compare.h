#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "json/json_fwd.h"
#include "session/records/lap_summary.h"
#include "storage/db/session_rows.h"
#include "storage/db/sqlite.h"
#include "storage/multilap/multilap_query.h"

// The multi-lap comparison on the caller's own connection: the laps of a session that
// have a trace (for the lap pickers), and two to four picked laps of one game, car and
// layout resampled at 501 points. Reads only; errors carry the texts the user sees.
namespace varnell_core::storage::multilap {

inline constexpr std::size_t kMaxListedLaps = 500;
// Stored texts and blobs longer than these (SQLite's length()) are not read.
inline constexpr std::int64_t kMaxSummaryLength = 131'072;
inline constexpr std::int64_t kMaxTraceBytes = 4'194'304;

struct MultiLapList {
  std::vector<session::records::LapSummary> laps;  // each with the row's own lap id
  bool truncated = false;                          // more than 500 laps with a trace
};

// The laps with a stored trace in storage order. An unknown or empty id lists nothing.
db::DbResult<MultiLapList> list_multilap_laps(db::Connection& db, std::string_view session_id);
// {"laps":[...],"truncated":...}.
json::Value multilap_list_value(const MultiLapList& list);

// The 72 ids of TRACE_CHANNELS as a JSON array, in their order.
json::Value multilap_channels_value();

struct MultiLapLap {
  LapSelection selection;
  db::StoredSession session;
  session::records::LapSummary summary;
  std::optional<double> lengthM;  // m
  bool partial = false;
  std::vector<float> elapsedMs;            // ms per axis point; NaN: null
  std::vector<std::vector<float>> values;  // per requested channel, in request order; NaN: null
};

struct MultiLapReport {
  Alignment alignment = Alignment::Distance;
  std::vector<double> axis;  // fractions 0..1 for distance, ms for time
  std::vector<std::string> channels;
  std::vector<MultiLapLap> laps;
};

// The query's shape is checked before the database is touched; all laps then come from
// one read transaction.
db::DbResult<MultiLapReport> compute_multilap_compare(db::Connection& db,
                                                      const MultiLapQuery& query);

// The report as a value tree (keys in byte order); `values` are printed as the f32 they are.
json::Value multilap_report_value(const MultiLapReport& report);

}  // namespace varnell_core::storage::multilap
