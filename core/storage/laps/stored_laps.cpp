/*
 * Turns one lap summary into a `stored_laps` row and fills that row's blob columns. Each write
 * first settles the lap's id, because the id is half of the row's key, then inserts or rewrites
 * the row, and only then updates the blobs, which need a row to land on. The full store settles
 * the id once and hands the completed copy to the later steps, all inside one transaction.
 */
#include "storage/laps/stored_laps.h"

#include <charconv>

#include "analysis/lap_analysis_json.h"
#include "analysis/trace_blob.h"
#include "storage/ranking/ranking_outbox.h"
#include "storage/samples/samples_blob.h"
#include "util/clock.h"

namespace varnell_core::storage::laps {
namespace {

using db::DbResult;
using db::DbStatus;

LapSummary with_resolved_id(const LapSummary& summary, std::string lap_id) {
  LapSummary copy = summary;
  copy.lapId = std::move(lap_id);
  return copy;
}

// Works on a copy, so the caller's summary keeps its empty id while the row and its serialized
// `data` carry the settled one.
DbResult<LapSummary> resolved(db::Connection& db, std::string_view session_id,
                              const LapSummary& summary) {
  VARNELL_ASSIGN_OR_RETURN(auto id, find_lap_id(db, session_id, summary));
  return with_resolved_id(summary, std::move(id));
}

}  // namespace

std::string legacy_lap_id(std::int32_t number, double time_ms) {
  // Fixed notation without a precision is the shortest fixed text that reads back exactly;
  // a lap time of 1e300 ms still fits the buffer.
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, time_ms, std::chars_format::fixed);
  // to_chars writes no terminating NUL, so the text is built from the range up to `end`.
  std::string time = ec == std::errc{} ? std::string(buffer, end) : std::string("nan");
  return "legacy:" + std::to_string(number) + ":" + time;
}

DbResult<std::string> find_lap_id(db::Connection& db, std::string_view session_id,
                                  const LapSummary& summary) {
  if (!summary.lapId.empty()) return summary.lapId;
  VARNELL_ASSIGN_OR_RETURN(
      auto stmt,
      db.prepare(
          "SELECT lap_id FROM stored_laps WHERE session_id=?1 AND lap=?2 AND time_ms=?3 LIMIT 1"));
  // The time must match exactly: a stored lap 3 at 812.5 is not found for 812.6, which gets a
  // legacy id of its own.
  VARNELL_TRY(stmt.bind_all(session_id, summary.number, summary.timeMs));
  VARNELL_ASSIGN_OR_RETURN(auto row, stmt.step());
  if (row) return stmt.text(0);
  // Built from number and time alone, so storing the same lap again without an id arrives at the
  // same key.
  return legacy_lap_id(summary.number, summary.timeMs);
}

DbStatus upsert_lap(db::Connection& db, std::string_view session_id, const LapSummary& summary) {
  VARNELL_ASSIGN_OR_RETURN(auto copy, resolved(db, session_id, summary));
  // `lap` is rewritten too: a lap stored again under a new number must be found by it.
  if (auto s = db.execute(
          "INSERT INTO stored_laps(session_id,lap_id,lap,data,time_ms,valid) "
          "VALUES (?1,?2,?3,?4,?5,?6) ON CONFLICT(session_id,lap_id) DO UPDATE SET "
          "lap=excluded.lap,data=excluded.data,time_ms=excluded.time_ms,valid=excluded.valid",
          session_id, copy.lapId, copy.number, session::records::serialize_lap_summary(copy),
          copy.timeMs, std::int64_t{copy.valid});
      !s)
    return s;
  // Opens no transaction itself; the row and this timestamp change together only when the caller
  // holds one, as store_lap does.
  return db.execute("UPDATE sessions SET last_activity_ms=?2 WHERE id=?1", session_id,
                    util::now_unix_ms());
}

DbStatus store_lap_samples(db::Connection& db, std::string_view session_id,
                           const LapSummary& summary, std::span<const model::LapSample> samples) {
  if (auto s = upsert_lap(db, session_id, summary); !s) return s;
  // For a summary without an id, this lookup now matches the row just written by its number and
  // time.
  VARNELL_ASSIGN_OR_RETURN(auto id, find_lap_id(db, session_id, summary));
  return db.execute("UPDATE stored_laps SET samples=?3 WHERE session_id=?1 AND lap_id=?2",
                    session_id, id, samples::encode_lap_samples(samples));
}

DbStatus store_lap_trace(db::Connection& db, std::string_view session_id, const LapSummary& summary,
                         const analysis::LapTrace& trace, const analysis::LapAnalysis& analysis) {
  if (auto s = upsert_lap(db, session_id, summary); !s) return s;
  VARNELL_ASSIGN_OR_RETURN(auto id, find_lap_id(db, session_id, summary));
  // Copied because the caller's analysis is const and may carry another lap id than the row.
  analysis::LapAnalysis copy = analysis;
  copy.lapId = id;
  // One statement sets both columns, so a trace is never left beside the analysis of another.
  return db.execute("UPDATE stored_laps SET trace=?3,analysis=?4 WHERE session_id=?1 AND lap_id=?2",
                    session_id, id, analysis::encode_lap_trace(trace),
                    analysis::write_lap_analysis_json(copy));
}

DbStatus store_lap(db::Connection& db, std::string_view session_id, const LapSummary& summary,
                   std::int64_t completed_ms,
                   std::optional<std::span<const model::LapSample>> samples,
                   const std::optional<LapDetail>& detail) {
  // IMMEDIATE: the store reads (the lap id) before it writes, and a deferred transaction
  // could not take the write lock after another connection committed in between.
  VARNELL_ASSIGN_OR_RETURN(auto tx, db::Transaction::begin_immediate(db));
  // With the id filled in, find_lap_id returns it at once in the steps below, and they all address
  // the same row.
  VARNELL_ASSIGN_OR_RETURN(auto copy, resolved(db, session_id, summary));
  if (auto s = upsert_lap(db, session_id, copy); !s) return s;
  // A span that is given but empty still writes the column; only an absent one leaves the stored
  // samples alone.
  if (samples)
    if (auto s = store_lap_samples(db, session_id, copy, *samples); !s) return s;
  if (detail)
    if (auto s = store_lap_trace(db, session_id, copy, detail->first, detail->second); !s) return s;
  if (auto s = ranking::feed_ranking_outbox(db, session_id, copy, completed_ms); !s) return s;
  // Every earlier return leaves the transaction uncommitted.
  return tx.commit();
}

}  // namespace varnell_core::storage::laps
