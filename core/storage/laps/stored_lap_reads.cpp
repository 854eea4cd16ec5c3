#include "storage/laps/stored_lap_reads.h"

#include <algorithm>
#include <limits>
#include <span>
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
  double time_ms = 0;  // the row's lap time
  std::int64_t rowid = 0;
  bool has_trace = false;  // a trace blob
};

DbResult<AnalysisRow> next_analysis_row(const db::Statement& row) {
  VARNELL_ASSIGN_OR_RETURN(auto lap_id, row.text(0));
  VARNELL_ASSIGN_OR_RETURN(auto analysis, db::json_record(row, 1, [](std::string_view text) {
                             return analysis::read_lap_analysis(text);
                           }));
  VARNELL_ASSIGN_OR_RETURN(auto time_ms, row.real(2));
  VARNELL_ASSIGN_OR_RETURN(auto rowid, row.integer(3));
  VARNELL_ASSIGN_OR_RETURN(auto has_trace, row.flag(4));
  return AnalysisRow{std::move(lap_id), std::move(analysis), time_ms, rowid, has_trace};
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

namespace {

// The bytes of a blob its headers are read from: the header of a trace or samples payload
// is inflated from the first bytes of its stream (a deflate block's code tables come first,
// a few hundred bytes), so the rest of the blob is never read. A header that does not read
// from them is read from the whole blob.
constexpr std::size_t kHeaderPrefixBytes = 4096;
// A trace rebuilt from samples: the time and ten channels, at most one point per sample.
constexpr std::uint64_t kRebuiltSeries = 11;

// What `read` (a header reader over bytes) makes of the blob's first bytes, else of all of
// them when the blob is longer.
template <class Read>
DbResult<decltype(std::declval<Read>()(std::span<const std::uint8_t>{}))> header_of(
    db::BlobPrefixReader& blobs, std::int64_t rowid, Read&& read) {
  VARNELL_ASSIGN_OR_RETURN(auto head, blobs.read(rowid, kHeaderPrefixBytes));
  if (auto header = read(head); header || head.size() < kHeaderPrefixBytes) return header;
  VARNELL_ASSIGN_OR_RETURN(auto whole, blobs.read(rowid, std::numeric_limits<int>::max()));
  return read(whole);
}

std::optional<analysis::LapTraceShape> trace_shape(std::span<const std::uint8_t> bytes) {
  return analysis::lap_trace_shape(bytes);
}
std::optional<std::size_t> samples_count(std::span<const std::uint8_t> bytes) {
  return samples::lap_samples_count(bytes);
}

}  // namespace

DbResult<std::uint64_t> lap_trace_values(db::Connection& db, std::string_view session_id,
                                         std::span<const LapSelection> selections) {
  // Each lap as read_lap_blobs picks it, by the same WHERE and ORDER; typeof reads no blob.
  VARNELL_ASSIGN_OR_RETURN(
      auto pick,
      db.prepare(
          "SELECT rowid,time_ms,typeof(samples)='blob',typeof(trace)='blob' FROM stored_laps "
          "WHERE session_id=?1 AND ((?4 IS NOT NULL AND lap_id=?4) OR (?4 IS NULL AND lap=?2)) "
          "ORDER BY CASE WHEN ?3 IS NOT NULL AND ABS(time_ms-?3)<0.5 THEN 0 ELSE 1 END,time_ms "
          "LIMIT 1"));
  db::BlobPrefixReader traces(db, "stored_laps", "trace");
  db::BlobPrefixReader samples(db, "stored_laps", "samples");
  std::uint64_t total = 0;
  for (const LapSelection& selection : selections) {
    pick.reset();
    VARNELL_TRY(pick.bind_all(session_id, selection.number, selection.time_ms, selection.lap_id));
    VARNELL_ASSIGN_OR_RETURN(const bool found, pick.step());
    if (!found) continue;
    VARNELL_ASSIGN_OR_RETURN(const std::int64_t rowid, pick.integer(0));
    VARNELL_ASSIGN_OR_RETURN(const double time_ms, pick.real(1));
    VARNELL_ASSIGN_OR_RETURN(const bool has_samples, pick.flag(2));
    VARNELL_ASSIGN_OR_RETURN(const bool has_trace, pick.flag(3));
    std::uint64_t stored = 0;
    if (has_trace) {
      VARNELL_ASSIGN_OR_RETURN(auto shape, header_of(traces, rowid, trace_shape));
      if (shape && static_cast<double>(shape->points) >= dense_trace_points(time_ms)) {
        total += shape->values();
        continue;
      }
      if (shape) stored = shape->values();
    }
    std::uint64_t rebuilt = 0;
    if (has_samples) {
      VARNELL_ASSIGN_OR_RETURN(auto count, header_of(samples, rowid, samples_count));
      if (count) rebuilt = std::uint64_t{*count} * kRebuiltSeries;
    }
    total += std::max(stored, rebuilt);
  }
  return total;
}

DbResult<std::optional<analysis::LapTrace>> load_lap_trace(db::Connection& db,
                                                           std::string_view session_id,
                                                           const LapSelection& selection) {
  VARNELL_ASSIGN_OR_RETURN(auto chosen, choose_lap_trace(db, session_id, selection));
  return std::move(chosen.trace);
}

namespace {

// Whether the row's stored trace, by its header, is dense enough that load_lap_trace gives
// it: the stored analysis then stands (keep_stored_analysis) and nothing is decoded.
DbResult<bool> stored_trace_is_dense(db::BlobPrefixReader& traces, const AnalysisRow& row) {
  if (row.analysis.lengthM < 1.0 || !row.has_trace) return false;
  VARNELL_ASSIGN_OR_RETURN(auto shape, header_of(traces, row.rowid, trace_shape));
  return shape && static_cast<double>(shape->points) >= dense_trace_points(row.time_ms);
}

}  // namespace

DbResult<std::vector<analysis::LapAnalysis>> load_lap_analyses(db::Connection& db,
                                                               std::string_view session_id) {
  VARNELL_ASSIGN_OR_RETURN(
      auto rows,
      db::collect_rows(db,
                       "SELECT lap_id,analysis,time_ms,rowid,typeof(trace)='blob' FROM stored_laps "
                       "WHERE session_id=?1 AND analysis IS NOT NULL ORDER BY rowid",
                       std::tuple{session_id}, next_analysis_row));
  std::vector<analysis::LapAnalysis> answer;
  answer.reserve(rows.size());
  db::BlobPrefixReader traces(db, "stored_laps", "trace");
  for (AnalysisRow& row : rows) {
    const analysis::LapAnalysis& stored = row.analysis;
    VARNELL_ASSIGN_OR_RETURN(const bool dense, stored_trace_is_dense(traces, row));
    if (dense) {
      analysis::LapAnalysis out = std::move(row.analysis);
      out.lapId = row.lap_id;
      answer.push_back(std::move(out));
      continue;
    }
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
