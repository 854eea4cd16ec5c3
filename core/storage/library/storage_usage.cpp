#include "storage/library/storage_usage.h"

#include <array>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace varnell_core::storage::library {

namespace {

// The integers of the statement's single row, or none when it cannot be read.
template <std::size_t N>
std::optional<std::array<std::int64_t, N>> integers(db::Connection& db, const char* sql) {
  auto statement = db.prepare(sql);
  if (!statement) return std::nullopt;
  auto row = statement->step();
  if (!row || !*row) return std::nullopt;
  std::array<std::int64_t, N> out{};
  for (std::size_t i = 0; i < N; ++i) {
    auto value = statement->integer(static_cast<int>(i));
    if (!value) return std::nullopt;
    out[i] = *value;
  }
  return out;
}

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  return b > 0 ? std::numeric_limits<std::int64_t>::max()
               : std::numeric_limits<std::int64_t>::min();
}

// Both lap sums on their own, each counted only when its statement succeeds: the fallback
// when the one scan of storage_summary fails.
void add_lap_sums_apart(db::Connection& db, StorageSummary& summary) {
  constexpr const char* kSamples = "COALESCE(SUM(LENGTH(samples)),0)";
  constexpr const char* kTraces =
      "COALESCE(SUM(COALESCE(LENGTH(trace),0)+COALESCE(LENGTH(analysis),0)),0)";
  const std::string from = " FROM stored_laps";
  if (auto samples = integers<1>(db, ("SELECT " + std::string(kSamples) + from).c_str()))
    summary.bytes = saturating_add(summary.bytes, (*samples)[0]);
  if (auto traces = integers<1>(db, ("SELECT " + std::string(kTraces) + from).c_str()))
    summary.bytes = saturating_add(summary.bytes, (*traces)[0]);
}

}  // namespace

StorageSummary storage_summary(db::Connection& db) {
  StorageSummary summary;
  // TOTAL, not SUM: recorded sizes are the file's word, and a sum beyond 64 bits must not
  // cost the session count.
  if (auto sessions = integers<2>(
          db, "SELECT COUNT(*),CAST(TOTAL(recording_bytes) AS INTEGER) FROM sessions")) {
    summary.sessions = (*sessions)[0];
    summary.bytes = (*sessions)[1];
  }
  // The three lap sums in one scan of the laps, each a plain SUM per row; should that fail,
  // samples and traces are counted on their own, so that laps whose traces cannot be read
  // still add their samples. Traces and analyses count as one part: a lap with a trace but
  // no analysis still adds its trace, and their total beyond 64 bits counts nothing, as the
  // part's own SUM would have failed. Lengths are never negative, so a sum fits exactly when
  // every partial sum does. Most laps lack one part or more (all three, when only the
  // summary is kept): the FILTER tests the column's type from the row's header and skips
  // the length and the sum's step for a NULL, which SUM would have ignored anyway.
  if (auto sums =
          integers<3>(db,
                      "SELECT COALESCE(SUM(LENGTH(samples)) FILTER (WHERE samples IS NOT NULL),0),"
                      "COALESCE(SUM(LENGTH(trace)) FILTER (WHERE trace IS NOT NULL),0),"
                      "COALESCE(SUM(LENGTH(analysis)) FILTER (WHERE analysis IS NOT NULL),0)"
                      " FROM stored_laps")) {
    const auto [samples, traces, analyses] = *sums;
    summary.bytes = saturating_add(summary.bytes, samples);
    std::int64_t traces_and_analyses = 0;
    if (!__builtin_add_overflow(traces, analyses, &traces_and_analyses))
      summary.bytes = saturating_add(summary.bytes, traces_and_analyses);
    return summary;
  }
  add_lap_sums_apart(db, summary);
  return summary;
}

std::int64_t storage_usage(db::Connection& db) { return storage_summary(db).bytes; }

}  // namespace varnell_core::storage::library
