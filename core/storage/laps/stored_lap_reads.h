#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/lap_analysis.h"
#include "analysis/lap_trace.h"
#include "model/lap_sample.h"
#include "session/records/lap_summary.h"
#include "storage/db/row_reader.h"

// Reading stored laps back. Single-lap reads fetch one row; listings read only what they
// answer. A `data` or `analysis` text that does not read fails the read with the
// conversion error of its column; a samples or trace blob that does not decode counts as
// absent. Reads never write. Any thread, on the caller's own connection.
namespace varnell_core::storage::laps {

// One stored lap: its summary (from `data`) and its blobs.
using StoredLapBlobs = db::StoredLapRow;

// Which lap of a session: by `lap_id` when given (number and time ignored), else among the
// laps of that number the first whose time lies within 0.5 ms of `time_ms`, else the one
// with the smallest time.
struct LapSelection {
  std::int32_t number = 0;
  std::optional<double> time_ms;
  std::optional<std::string> lap_id;
};

db::DbResult<std::optional<StoredLapBlobs>> read_lap_blobs(db::Connection& db,
                                                           std::string_view session_id,
                                                           const LapSelection& selection);

// The stored summary's lap time with the decoded samples; none without a row or samples.
struct StoredLapSamples {
  double time_ms = 0;
  std::vector<model::LapSample> samples;
};
db::DbResult<std::optional<StoredLapSamples>> load_lap_samples(db::Connection& db,
                                                               std::string_view session_id,
                                                               const LapSelection& selection);

// Points a stored trace needs so that it is used as it is: a quarter of one per 50 ms.
double dense_trace_points(double time_ms);

// The stored trace when it holds at least dense_trace_points of the stored lap time;
// else one rebuilt from the samples when that has more than twice the stored trace's
// points (or any, without a stored trace); else the thin stored trace; else none.
db::DbResult<std::optional<analysis::LapTrace>> load_lap_trace(db::Connection& db,
                                                               std::string_view session_id,
                                                               const LapSelection& selection);

// At least the values load_lap_trace decodes for these laps in all, from the headers of
// their blobs alone (their first bytes read, nothing past the header inflated): per lap the
// stored trace's, and when the samples may be rebuilt into a trace instead, the larger of
// that and one point per sample with the rebuild's ten channels and time; 0 for a lap
// without a row or a readable header. What a request checks against
// analysis::kRequestTraceValueBudget before it decodes anything.
db::DbResult<std::uint64_t> lap_trace_values(db::Connection& db, std::string_view session_id,
                                             std::span<const LapSelection> selections);

// Every stored analysis of the session in storage order, its lapId the row's. An analysis
// whose length is below 1 m, or whose stored trace is missing or thinner than half the
// trace load_lap_trace gives, is answered recomputed from that trace (never written back).
// A stored trace dense enough by its header is the one load_lap_trace gives, so its lap's
// analysis is answered as stored without decoding anything.
db::DbResult<std::vector<analysis::LapAnalysis>> load_lap_analyses(db::Connection& db,
                                                                   std::string_view session_id);

// Every lap of the session in storage order; one unreadable `data` fails the list.
db::DbResult<std::vector<StoredLapBlobs>> load_session_laps_full(db::Connection& db,
                                                                 std::string_view session_id);
db::DbResult<std::vector<session::records::LapSummary>> load_lap_summaries(
    db::Connection& db, std::string_view session_id);

}  // namespace varnell_core::storage::laps
