#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "analysis/lap_analysis.h"
#include "analysis/lap_trace.h"
#include "model/lap_sample.h"
#include "session/records/lap_summary.h"
#include "storage/db/sqlite.h"

// Storing a completed lap in `stored_laps`: its summary, samples blob, trace blob and
// analysis, keyed by (session id, lap id), and its ranking outbox rows. The session writer
// calls store_lap once per lap on its long-lived connection; the smaller writes are the
// steps store_lap runs inside its transaction.
namespace varnell_core::storage::laps {

using session::records::LapSummary;

// A lap's detail as lap completion hands it over: the trace and its analysis.
using LapDetail = std::pair<analysis::LapTrace, analysis::LapAnalysis>;

// The id of a lap stored without one: "legacy:<number>:<time>", the time as the shortest
// decimal that reads back as the same double, no exponent, no ".0" (legacy:3:812.5).
std::string legacy_lap_id(std::int32_t number, double time_ms);

// The summary's own id; else the id of a stored lap of the session with the same number
// and exactly the same time; else the legacy id.
db::DbResult<std::string> find_lap_id(db::Connection& db, std::string_view session_id,
                                      const LapSummary& summary);

// Inserts or rewrites the lap's row (number, data, time and validity; samples, trace and
// analysis stay) under its resolved id, and sets the session's last activity to now.
db::DbStatus upsert_lap(db::Connection& db, std::string_view session_id, const LapSummary& summary);
// upsert_lap, then the samples blob.
db::DbStatus store_lap_samples(db::Connection& db, std::string_view session_id,
                               const LapSummary& summary,
                               std::span<const model::LapSample> samples);
// upsert_lap, then the trace blob and the analysis (its lapId set to the resolved id),
// always together.
db::DbStatus store_lap_trace(db::Connection& db, std::string_view session_id,
                             const LapSummary& summary, const analysis::LapTrace& trace,
                             const analysis::LapAnalysis& analysis);

// The whole store of one completed lap in one transaction begun IMMEDIATE: the row, the
// samples when given, the trace and analysis when given, the ranking outbox. Any error
// rolls all of it back (row, blobs, outbox rows, last activity). A lap stored again lands
// on the same row; a store without samples or trace leaves the stored ones as they are.
db::DbStatus store_lap(db::Connection& db, std::string_view session_id, const LapSummary& summary,
                       std::int64_t completed_ms,
                       std::optional<std::span<const model::LapSample>> samples,
                       const std::optional<LapDetail>& detail);

}  // namespace varnell_core::storage::laps
