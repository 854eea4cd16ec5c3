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
  // Both lap sums in one scan of the laps; should that fail, each is counted on its own, so
  // that laps whose traces cannot be read still add their samples. Each of the two sums
  // trace and analysis on their own: a lap with a trace but no analysis still adds its trace.
  constexpr const char* kSamples = "COALESCE(SUM(LENGTH(samples)),0)";
  constexpr const char* kTraces =
      "COALESCE(SUM(COALESCE(LENGTH(trace),0)+COALESCE(LENGTH(analysis),0)),0)";
  const std::string from = " FROM stored_laps";
  if (auto both =
          integers<2>(db, ("SELECT " + std::string(kSamples) + "," + kTraces + from).c_str())) {
    summary.bytes = saturating_add(saturating_add(summary.bytes, (*both)[0]), (*both)[1]);
    return summary;
  }
  if (auto samples = integers<1>(db, ("SELECT " + std::string(kSamples) + from).c_str()))
    summary.bytes = saturating_add(summary.bytes, (*samples)[0]);
  if (auto traces = integers<1>(db, ("SELECT " + std::string(kTraces) + from).c_str()))
    summary.bytes = saturating_add(summary.bytes, (*traces)[0]);
  return summary;
}

std::int64_t storage_usage(db::Connection& db) { return storage_summary(db).bytes; }

}  // namespace varnell_core::storage::library
