#pragma once

// Sessions of stored laps whose samples and traces are random bytes: the bulk of a large
// "gt7.db" for the backup benchmarks.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "analysis/lap_analysis.h"
#include "analysis/lap_analysis_json.h"
#include "session/records/lap_summary.h"
#include "storage/db/session_database.h"

namespace varnell_bench {

// Sessions "session-N" (started N s apart, recording path from `recording` when given) of
// `laps` laps each, in one transaction.
template <class Random>
void fill_random_laps(varnell_core::storage::db::Connection& db, int sessions, int laps,
                      std::size_t blob_bytes, Random& random,
                      const std::function<std::optional<std::string>(int)>& recording = {}) {
  namespace sdb = varnell_core::storage::db;
  sdb::Blob samples(blob_bytes), trace(blob_bytes);
  auto transaction = sdb::Transaction::begin_immediate(db);
  for (int s = 0; s < sessions; ++s) {
    const std::string id = "session-" + std::to_string(s);
    (void)db.execute(
        "INSERT INTO sessions(id,started_ms,car_code,car_name,track_name,source,status,"
        "recording_path) VALUES(?1,?2,24,'Car','Track','live','closed',?3)",
        id, std::int64_t{1000} * s, recording ? recording(s) : std::nullopt);
    for (int lap = 1; lap <= laps; ++lap) {
      for (auto& b : samples) b = static_cast<std::uint8_t>(random());
      for (auto& b : trace) b = static_cast<std::uint8_t>(random());
      varnell_core::session::records::LapSummary summary;
      summary.lapId = id + "-" + std::to_string(lap);
      summary.number = lap;
      summary.timeMs = 90000 + lap;
      summary.valid = true;
      varnell_core::analysis::LapAnalysis analysis;
      analysis.lapId = summary.lapId;
      analysis.lap = lap;
      analysis.timeMs = summary.timeMs;
      analysis.valid = true;
      (void)db.execute(
          "INSERT INTO stored_laps(session_id,lap_id,lap,time_ms,valid,data,samples,trace,"
          "analysis) VALUES(?1,?2,?3,?4,1,?5,?6,?7,?8)",
          id, summary.lapId, std::int64_t{lap}, summary.timeMs,
          varnell_core::session::records::serialize_lap_summary(summary), samples, trace,
          varnell_core::analysis::write_lap_analysis_json(analysis));
    }
  }
  (void)transaction->commit();
}

}  // namespace varnell_bench
