#include "storage/laps/stored_lap_reads.h"

#include <tuple>

#include "analysis/analyse_lap.h"
#include "analysis/lap_analysis_json.h"
#include "analysis/trace_blob.h"
#include "analysis/trace_rebuild.h"
#include "storage/samples/samples_blob.h"

namespace varnell_core::storage::laps {
namespace {

using db::DbResult;

std::optional<analysis::LapTrace> decoded_trace(const std::optional<db::Blob>& blob) {
  if (!blob) return std::nullopt;
  return analysis::decode_lap_trace(*blob);
}

struct AnalysisRow {
  std::string lap_id;
  analysis::LapAnalysis analysis;
};

DbResult<AnalysisRow> next_analysis_row(const db::Statement& row) {
  VARNELL_ASSIGN_OR_RETURN(auto lap_id, row.text(0));
  VARNELL_ASSIGN_OR_RETURN(auto analysis, db::json_record(row, 1, [](std::string_view text) {
                             return analysis::read_lap_analysis(text);
                           }));
  return AnalysisRow{std::move(lap_id), std::move(analysis)};
}

// The trace load_lap_trace answers, with the points of the stored trace (none when there is
// none or it does not decode), from one read of the row and one decode of each blob.
struct ChosenTrace {
  std::optional<analysis::LapTrace> trace;
  std::optional<std::size_t> stored_points;
};

DbResult<ChosenTrace> choose_lap_trace(db::Connection& db, std::string_view session_id,
                                       const LapSelection& selection) {
  VARNELL_ASSIGN_OR_RETURN(auto blobs, read_lap_blobs(db, session_id, selection));
  if (!blobs) return ChosenTrace{};
  StoredLapBlobs& lap = *blobs;
  ChosenTrace out{decoded_trace(lap.trace), std::nullopt};
  if (out.trace) out.stored_points = out.trace->time.size();
  if (out.trace &&
      static_cast<double>(*out.stored_points) >= dense_trace_points(lap.summary.timeMs))
    return out;
  if (lap.samples) {
    if (auto samples = samples::decode_lap_samples(*lap.samples)) {
      std::optional<analysis::LapTrace> rebuilt = analysis::build_lap_trace(*samples);
      const std::size_t needed = out.stored_points ? 2 * *out.stored_points : 0;
      if (rebuilt && rebuilt->time.size() > needed) out.trace = std::move(rebuilt);
    }
  }
  return out;
}

// Whether a stored analysis stands against the trace load_lap_trace gives for its lap.
bool keep_stored_analysis(const analysis::LapAnalysis& stored, const ChosenTrace& chosen) {
  if (stored.lengthM < 1.0) return false;
  const std::size_t loaded = chosen.trace->time.size();
  if (static_cast<double>(loaded) < dense_trace_points(stored.timeMs)) return true;
  return chosen.stored_points && *chosen.stored_points >= loaded / 2;
}

}  // namespace

DbResult<std::optional<StoredLapBlobs>> read_lap_blobs(db::Connection& db,
                                                       std::string_view session_id,
                                                       const LapSelection& selection) {
  VARNELL_ASSIGN_OR_RETURN(
      auto rows,
      db::collect_rows(
          db,
          "SELECT data,samples,trace FROM stored_laps WHERE session_id=?1 AND "
          "((?4 IS NOT NULL AND lap_id=?4) OR (?4 IS NULL AND lap=?2)) "
          "ORDER BY CASE WHEN ?3 IS NOT NULL AND ABS(time_ms-?3)<0.5 THEN 0 ELSE 1 END,time_ms "
          "LIMIT 1",
          std::tuple{session_id, selection.number, selection.time_ms, selection.lap_id},
          db::next_stored_lap_row));
  if (rows.empty()) return std::optional<StoredLapBlobs>{};
  return std::optional<StoredLapBlobs>{std::move(rows.front())};
}

DbResult<std::optional<StoredLapSamples>> load_lap_samples(db::Connection& db,
                                                           std::string_view session_id,
                                                           const LapSelection& selection) {
  VARNELL_ASSIGN_OR_RETURN(auto blobs, read_lap_blobs(db, session_id, selection));
  if (!blobs || !(blobs)->samples) return std::optional<StoredLapSamples>{};
  auto samples = samples::decode_lap_samples(*(blobs)->samples);
  if (!samples) return std::optional<StoredLapSamples>{};
  return std::optional<StoredLapSamples>{
      StoredLapSamples{(blobs)->summary.timeMs, std::move(*samples)}};
}

double dense_trace_points(double time_ms) { return time_ms / 1000.0 * 20.0 * 0.25; }

DbResult<std::optional<analysis::LapTrace>> load_lap_trace(db::Connection& db,
                                                           std::string_view session_id,
                                                           const LapSelection& selection) {
  VARNELL_ASSIGN_OR_RETURN(auto chosen, choose_lap_trace(db, session_id, selection));
  return std::move(chosen.trace);
}

DbResult<std::vector<analysis::LapAnalysis>> load_lap_analyses(db::Connection& db,
                                                               std::string_view session_id) {
  VARNELL_ASSIGN_OR_RETURN(
      auto rows, db::collect_rows(db,
                                  "SELECT lap_id,analysis FROM stored_laps WHERE session_id=?1 AND "
                                  "analysis IS NOT NULL ORDER BY rowid",
                                  std::tuple{session_id}, next_analysis_row));
  std::vector<analysis::LapAnalysis> answer;
  answer.reserve(rows.size());
  for (AnalysisRow& row : rows) {
    const analysis::LapAnalysis& stored = row.analysis;
    const LapSelection selection{stored.lap, stored.timeMs, row.lap_id};
    VARNELL_ASSIGN_OR_RETURN(auto chosen, choose_lap_trace(db, session_id, selection));
    const bool keep = !chosen.trace || keep_stored_analysis(stored, chosen);
    analysis::LapAnalysis out =
        keep ? std::move(row.analysis)
             : analysis::analyse_lap(*chosen.trace, stored.lap, stored.timeMs, stored.valid,
                                     stored.fuelUsed);
    out.lapId = row.lap_id;
    answer.push_back(std::move(out));
  }
  return answer;
}

DbResult<std::vector<StoredLapBlobs>> load_session_laps_full(db::Connection& db,
                                                             std::string_view session_id) {
  return db::collect_rows(
      db, "SELECT data,samples,trace FROM stored_laps WHERE session_id=?1 ORDER BY rowid",
      std::tuple{session_id}, db::next_stored_lap_row);
}

DbResult<std::vector<session::records::LapSummary>> load_lap_summaries(
    db::Connection& db, std::string_view session_id) {
  return db::collect_rows(db, "SELECT data FROM stored_laps WHERE session_id=?1 ORDER BY rowid",
                          std::tuple{session_id}, db::next_lap_summary_row);
}

}  // namespace varnell_core::storage::laps
